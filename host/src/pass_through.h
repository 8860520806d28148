#pragma once

#include "vexa/renderer.h"

namespace vexa_detail {

// The function a new renderer's slot starts with: the same slot of the
// renderer's next_renderer, called with the same arguments.
VT_Action_Function pass_through_action(int index) noexcept;

// Calls slot `Index` of `renderer`'s next renderer, if there is one.
template <int Index, class... Arguments> void call_next(const VT_Renderer_Data* renderer, Arguments... arguments) {
    const VT_Renderer_Data* next = renderer ? renderer->next_renderer : nullptr;
    if (!next) return;
    const Action_Slot& slot = next->actions[Index];
    if (slot.function) vt_slot_function<Index>(slot)(slot.renderer, arguments...);
}

}  // namespace vexa_detail
