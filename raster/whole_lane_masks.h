#pragma once

// The operations of the lane interface (lanes.h) that levels without mask
// registers build from their selects, for lanes L whose masks are vectors
// with whole lanes set (the top bit of a lane, for the 32-bit selects).
// Only files built for one instruction set include this; see
// simd_level_tables.h for why everything here has internal linkage.

#include <cstdint>

namespace tarnwick {
namespace {

// Stores that leave lanes alone made as a load of the destination, a
// select and a whole store, for lanes L whose masks are vectors or mask
// registers.
template <class L> struct Blended_Stores {
    static void store_unless(void* p, auto kept, auto value) { L::store(p, L::select(kept, L::load(p), value)); }
    static void store_where32(void* p, auto written, auto value) {
        L::store(p, L::select_by_sign32(written, value, L::load(p)));
    }
};

template <class L> struct Whole_Lane_Masks : Blended_Stores<L> {
    static constexpr bool has_opmasks = false;
    // Their lookup256, where they have one, takes many shuffles and selects.
    static constexpr bool cheap_lookup = false;

    static bool all32(auto m) { return L::bits8(m) == L::all_bits; }
    // The top bit of alpha + 0x7F, saturated, is set where alpha is not 0.
    static auto top_byte_set32(auto a) { return L::add_saturate8(a, L::splat8(0x7F)); }
    // Every lane holds all the mask bits.
    static auto spread_mask_bits(std::uint32_t bits) { return L::splat32(bits); }
    static auto toggles32(std::uint32_t bits, std::uint32_t value) {
        return L::both(L::dword_mask(bits), L::splat32(value));
    }
    static auto toggled(auto a, auto toggles) { return L::toggle(a, toggles); }
};

}  // namespace
}  // namespace tarnwick
