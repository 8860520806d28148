#pragma once

#include <cstdint>

#include "raster/forwarding.h"
#include "vexa/renderer.h"

namespace tarnwick {

// The next renderer's slot `index`, or null when there is no next renderer
// or nothing in that slot: a renderer at the bottom of a chain, or on one
// built from null, has nowhere to send an image and draws nothing.
inline const Action_Slot* next_slot(const VT_Renderer_Data& renderer, int index) noexcept {
    const VT_Renderer_Data* next = renderer.next_renderer;
    if (!next || !next->actions[index].function) return nullptr;
    return &next->actions[index];
}

// Calls on the next renderer's DCI image actions, made as the host makes
// them: the slot's function with the slot's renderer first. The slot's
// enabled flag is not consulted; an empty slot is not called.
inline void call_next(const VT_Renderer_Data& renderer, const VT_Rendition* rendition, const VT_DCI_Point* start,
                      const VT_DCI_Point* end, std::int32_t row_step, const std::uint8_t* pixels) {
    const Action_Slot* slot = next_slot(renderer, VT_Action::Draw_DCI_Index8_Image);
    if (!slot) return;
    vt_slot_function<VT_Action::Draw_DCI_Index8_Image> (*slot)(slot->renderer, rendition, start, end, row_step, pixels);
}

// Every RGB32 image the forwarders pass on carries the count 256 and the
// packing 3, 0, 1, 2.
inline void call_next(const VT_Renderer_Data& renderer, const VT_Rendition* rendition, const VT_DCI_Point* start,
                      const VT_DCI_Point* end, std::int32_t row_step, const VT_RGB32* pixels) {
    const Action_Slot* slot = next_slot(renderer, VT_Action::Draw_DCI_RGB32_Image);
    if (!slot) return;
    const VT_Packing packing = forwarded_rgb32_packing;
    vt_slot_function<VT_Action::Draw_DCI_RGB32_Image> (*slot)(slot->renderer, rendition, start, end, row_step, pixels,
                                                              forwarded_rgb32_count, &packing);
}

}  // namespace tarnwick
