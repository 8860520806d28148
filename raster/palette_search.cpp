/*
 * Scalar exhaustive search of a 256-entry palette by squared distance over r, g and b.
 */
#include "raster/scalar_pixel_loops.h"

namespace tarnwick::scalar {

std::uint8_t nearest_entry(VT_RGB32 color, const VT_Palette_Entry* entries) {
    std::uint32_t best_distance = 0xFFFFFFFFu;
    std::uint8_t best_index = 255;
    for (std::uint32_t i = 0; i < 256; ++i) {
        const VT_RGB32 e = entries[i].color;
        const std::int32_t d0 = std::int32_t{e.r} - color.r;
        const std::int32_t d1 = std::int32_t{e.g} - color.g;
        const std::int32_t d2 = std::int32_t{e.b} - color.b;
        // At most 3 * 255 * 255 = 195075, so the signed sum cannot overflow and entry 0 replaces
        // both starting values.
        const auto d = static_cast<std::uint32_t>(d0 * d0 + d1 * d1 + d2 * d2);
        // Strictly less: the lowest index wins a tie.
        if (d < best_distance) {
            best_distance = d;
            best_index = static_cast<std::uint8_t>(i);
        }
    }
    return best_index;
}

}  // namespace tarnwick::scalar
