#pragma once

#include <cstdint>

#include "raster/run_sink.h"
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

// Where runs of the image of `rendition` go: the next renderer's DCI image
// action of their pixel kind, called as the host calls it, the slot's
// renderer first. The slot's enabled flag is not consulted. Null when there
// is no such slot.
template <class Pixel> struct Next_Action;
template <> struct Next_Action<std::uint8_t> { static constexpr int index = VT_Action::Draw_DCI_Index8_Image; };
template <> struct Next_Action<VT_RGB32> { static constexpr int index = VT_Action::Draw_DCI_RGB32_Image; };

template <class Pixel>
bool sink_to_next(const VT_Renderer_Data& renderer, const VT_Rendition* rendition, Run_Sink<Pixel>& sink) noexcept {
    constexpr int index = Next_Action<Pixel>::index;
    const Action_Slot* slot = next_slot(renderer, index);
    if (!slot) return false;
    sink.action = vt_slot_function<index>(*slot);
    sink.renderer = slot->renderer;
    sink.rendition = rendition;
    return true;
}

// Hands an Index8 image on to the next renderer's DCI Index8 image action,
// every argument as received.
inline void pass_on(const VT_Renderer_Data& renderer, const VT_Rendition* rendition, const VT_DCI_Point* start,
                    const VT_DCI_Point* end, std::int32_t row_step, const std::uint8_t* pixels) {
    const Action_Slot* slot = next_slot(renderer, VT_Action::Draw_DCI_Index8_Image);
    if (!slot) return;
    vt_slot_function<VT_Action::Draw_DCI_Index8_Image> (*slot)(slot->renderer, rendition, start, end, row_step, pixels);
}

}  // namespace tarnwick
