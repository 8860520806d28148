#pragma once

// The 16-byte lanes of SSE4.1 (with SSSE3): SSE2's, with a one-instruction
// select, byte shuffles and unsigned minimum. Only files built for SSE4.1 or
// above include this.

#include <smmintrin.h>

#include "raster/lanes_sse2.h"
#include "raster/lookup_by_rows.h"

namespace tarnwick {
namespace {

struct Sse41_Lanes : Sse2_Lanes {
    static constexpr bool has_lookup = true;
    static constexpr bool has_byte_products = true;

    static V select(V m, V a, V b) { return _mm_blendv_epi8(b, a, m); }
    // With this select, not SSE2's.
    static void store_unless(void* p, V kept, V value) { Whole_Lane_Masks<Sse41_Lanes>::store_unless(p, kept, value); }
    static void store_where32(void* p, V written, V value) {
        Whole_Lane_Masks<Sse41_Lanes>::store_where32(p, written, value);
    }
    // a where the top bit of m's byte lane is set, else b.
    static V select_by_sign8(V m, V a, V b) { return _mm_blendv_epi8(b, a, m); }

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
    // table[idx] in every byte lane, table being 256 bytes.
    static V lookup256(V idx, const std::uint8_t* table) { return lookup_by_rows<Sse41_Lanes>(idx, table); }

    static V min31(V a, V b) { return _mm_min_epu32(a, b); }
    static std::uint32_t smallest32(V v) {
        v = _mm_min_epu32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
        v = _mm_min_epu32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
    }
};

}  // namespace
}  // namespace tarnwick
