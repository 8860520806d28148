#pragma once

// The 16-byte lanes of SSE4.1 (with SSSE3): SSE2's, with a one-instruction
// select, byte shuffles and unsigned minimum. Only files built for SSE4.1 or
// above include this.

#include <smmintrin.h>

#include "raster/lanes_sse2.h"

namespace tarnwick {
namespace {

struct Sse41_Lanes : Sse2_Lanes {
    static constexpr bool has_lookup = true;
    static constexpr bool has_byte_products = true;

    static V select(V m, V a, V b) { return _mm_blendv_epi8(b, a, m); }

    static V byte_mask(std::uint32_t bits) { return test_bits(spread_bytes(bits), 0x8040201008040201ull); }
    static V byte_mask_msb(std::uint32_t bits) { return test_bits(spread_bytes(bits), 0x0102040810204080ull); }
    static V spread_bytes(std::uint32_t bits) {
        const V spread = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
        return _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)), spread);
    }

    // Bytes 0..7 (lo) or 8..15 (hi) of a and b, alternating, a first.
    static V interleave_lo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V interleave_hi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    // Each 16-bit lane: the sum of the products of its two unsigned bytes
    // in u with the two signed bytes in s (saturating).
    static V madd8(V u, V s) { return _mm_maddubs_epi16(u, s); }
    // The 16-bit lanes of lo, then of hi, as bytes (saturating unsigned).
    static V narrow16(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    // Sixteen bytes in every 16-byte half.
    static V repeat16(const std::uint8_t* p) { return load(p); }
    static V select_by_sign32(V m, V a, V b) {
        return _mm_castps_si128(_mm_blendv_ps(_mm_castsi128_ps(b), _mm_castsi128_ps(a), _mm_castsi128_ps(m)));
    }

    static V shuffle8(V table, V idx) { return _mm_shuffle_epi8(table, idx); }
    static V lane_numbers() { return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }

    // table[idx] in every byte lane, table being 256 bytes: each row of
    // sixteen entries shuffled by the low four bits of idx, then the row
    // that the high four bits name chosen in four rounds of halving.
    static V lookup256(V idx, const std::uint8_t* table) {
        const V low = _mm_and_si128(idx, _mm_set1_epi8(0x0F));
        const auto row = [&](int k) { return _mm_shuffle_epi8(load(table + 16 * k), low); };
        // Bit b of idx sits in bit 7 of its byte after a shift by 7 - b,
        // where blendv reads it (16-bit shifts move no bit across into bit 7).
        const V bit4 = _mm_slli_epi16(idx, 3);
        const V bit5 = _mm_slli_epi16(idx, 2);
        const V bit6 = _mm_slli_epi16(idx, 1);
        // Rows 4k .. 4k + 3 down to one, taken a pair at a time so that few
        // rows are live at once.
        const auto quarter = [&](int k) {
            const V first = _mm_blendv_epi8(row(4 * k), row(4 * k + 1), bit4);
            const V second = _mm_blendv_epi8(row(4 * k + 2), row(4 * k + 3), bit4);
            return _mm_blendv_epi8(first, second, bit5);
        };
        const V lower = _mm_blendv_epi8(quarter(0), quarter(1), bit6);
        const V upper = _mm_blendv_epi8(quarter(2), quarter(3), bit6);
        return _mm_blendv_epi8(lower, upper, idx);
    }

    static V min31(V a, V b) { return _mm_min_epu32(a, b); }
    static std::uint32_t smallest32(V v) {
        v = _mm_min_epu32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
        v = _mm_min_epu32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
    }
};

}  // namespace
}  // namespace tarnwick
