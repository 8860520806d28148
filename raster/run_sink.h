#pragma once

#include <cstdint>

#include "vexa/actions.h"

namespace tarnwick {

// The count and packing that go with every RGB32 image a forwarder passes on.
inline constexpr std::int32_t forwarded_rgb32_count = 256;
inline constexpr VT_Packing forwarded_rgb32_packing{{3, 0, 1, 2}};

// Where a forwarder's runs go: a DCI image action, called as the host calls
// one, with its renderer and the image's rendition first. One indirect call
// a run, as the runs of an image are many and small.
template <class Pixel> struct Run_Sink;

template <> struct Run_Sink<std::uint8_t> {
    VT_DCI_Index8_Image_Action action = nullptr;
    const VT_Renderer_Data* renderer = nullptr;
    const VT_Rendition* rendition = nullptr;

    void operator()(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int32_t row_step,
                    const std::uint8_t* pixels) const {
        action(renderer, rendition, &start, &end, row_step, pixels);
    }
};

template <> struct Run_Sink<VT_RGB32> {
    VT_DCI_RGB32_Image_Action action = nullptr;
    const VT_Renderer_Data* renderer = nullptr;
    const VT_Rendition* rendition = nullptr;

    void operator()(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int32_t row_step,
                    const VT_RGB32* pixels) const {
        const VT_Packing packing = forwarded_rgb32_packing;
        action(renderer, rendition, &start, &end, row_step, pixels, forwarded_rgb32_count, &packing);
    }
};

}  // namespace tarnwick
