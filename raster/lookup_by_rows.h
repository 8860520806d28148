#pragma once

// The 256-entry lookup of lanes with 16-entry byte shuffles (SSSE3 and
// above). Only files built for one instruction set include this; see
// simd_level_tables.h for why everything here has internal linkage.

#include <cstdint>

namespace tarnwick {
namespace {

// table[idx] in every byte lane of L, table being 256 bytes: each row of
// sixteen entries shuffled by the low four bits of idx, then the row that
// the high four bits name chosen in four rounds of halving, by
// L::select_by_sign8, which takes the top bit of each byte.
template <class L> typename L::V lookup_by_rows(typename L::V idx, const std::uint8_t* table) {
    using V = typename L::V;
    const V low = L::both(idx, L::splat8(0x0F));
    const auto row = [&](int k) { return L::shuffle8(L::repeat16(table + 16 * k), low); };
    // Bit b of idx sits in bit 7 of its byte after a shift by 7 - b (16-bit
    // shifts move no bit across into bit 7).
    const V bit4 = L::template shift_left16<3>(idx);
    const V bit5 = L::template shift_left16<2>(idx);
    const V bit6 = L::template shift_left16<1>(idx);
    // Rows 4k .. 4k + 3 down to one, taken a pair at a time so that few rows
    // are live at once.
    const auto quarter = [&](int k) {
        const V first = L::select_by_sign8(bit4, row(4 * k + 1), row(4 * k));
        const V second = L::select_by_sign8(bit4, row(4 * k + 3), row(4 * k + 2));
        return L::select_by_sign8(bit5, second, first);
    };
    const V lower = L::select_by_sign8(bit6, quarter(1), quarter(0));
    const V upper = L::select_by_sign8(bit6, quarter(3), quarter(2));
    return L::select_by_sign8(idx, upper, lower);
}

}  // namespace
}  // namespace tarnwick
