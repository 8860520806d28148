#pragma once

// The nearest palette entry of one instruction set: the squared distances
// of a vector of entries at once, each as a key distance * 256 + index, so
// that the smallest key is the smallest distance and, among equal ones, the
// lowest index, as in the ascending strictly-less search.

#include <cstdint>

#include "raster/lanes.h"
#include "vexa/color.h"

namespace tarnwick {
namespace {

template <Lanes L> struct Palette_Search {
    static std::uint8_t nearest_entry(VT_RGB32 color, const VT_Palette_Entry* entries);
};

template <Lanes L> std::uint8_t Palette_Search<L>::nearest_entry(VT_RGB32 color, const VT_Palette_Entry* entries) {
    using V = typename L::V;
    constexpr std::uint32_t per_vector = L::bytes / 4;
    // Each colour as two 16-bit lanes per 32-bit one: bytes 0 and 2 in the
    // first, byte 1 in the second, so one multiply-add squares and sums them.
    const V outer_target = L::splat32(color.r | std::uint32_t{color.b} << 16);
    const V middle_target = L::splat32(color.g);
    const V outer_bytes = L::splat32(0x00FF00FFu);
    const V low_byte = L::splat32(0xFFu);
    V index = L::entry_order();
    // Distances reach 3 * 255^2 < 2^18, so keys stay below 2^26.
    V best = L::splat32(0x7FFFFFFFu);
    for (std::uint32_t i = 0; i < 256; i += per_vector) {
        const V colors = L::entry_colors(entries + i);
        const V outer = L::sub16(L::both(colors, outer_bytes), outer_target);
        const V middle = L::sub16(L::both(L::template shift_right32<8>(colors), low_byte), middle_target);
        const V distance = L::add32(L::madd16(outer, outer), L::madd16(middle, middle));
        best = L::min31(best, L::either(L::template shift_left32<8>(distance), index));
        index = L::add32(index, L::splat32(per_vector));
    }
    return static_cast<std::uint8_t>(L::smallest32(best) & 0xFFu);
}

}  // namespace
}  // namespace tarnwick
