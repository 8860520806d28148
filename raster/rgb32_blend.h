#pragma once

#include <cstdint>

#include "vexa/color.h"

namespace tarnwick {

// The alpha rule of plain RGB32 drawing. Alpha 255 copies the source, alpha 0
// leaves the destination, anything between mixes each colour byte as
// (s * a + d * (255 - a)) / 255, truncated, and makes the alpha 255.
inline void blend_rgb32_pixel(VT_RGB32& destination, VT_RGB32 source) noexcept {
    const std::uint32_t a = source.a;
    if (a == 255) {
        destination = source;
    } else if (a != 0) {
        const auto mix = [a](std::uint32_t s, std::uint32_t d) {
            return static_cast<std::uint8_t>((s * a + d * (255 - a)) / 255);
        };
        destination =
            VT_RGB32{mix(source.r, destination.r), mix(source.g, destination.g), mix(source.b, destination.b), 255};
    }
}

}  // namespace tarnwick
