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

    static V select(V m, V a, V b) { return _mm_blendv_epi8(b, a, m); }

    static V byte_mask(std::uint32_t bits) {
        const V spread = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
        const V x = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)), spread);
        const V bit = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
        return _mm_cmpeq_epi8(_mm_and_si128(x, bit), bit);
    }

    // table[idx] in every byte lane, table being 256 bytes. Sixteen shuffles
    // of sixteen entries each: in round k a lane keeps its shuffle result
    // only when idx - 16k lies in 0..15; adding 0x70 with saturation sets
    // the shuffle's zeroing bit for every other lane.
    static V lookup256(V idx, const std::uint8_t* table) {
        const V bias = _mm_set1_epi8(0x70);
        const V step = _mm_set1_epi8(16);
        V result = _mm_setzero_si128();
        for (int k = 0; k < 16; ++k) {
            const V entries = load(table + 16 * k);
            result = _mm_or_si128(result, _mm_shuffle_epi8(entries, _mm_adds_epu8(idx, bias)));
            idx = _mm_sub_epi8(idx, step);
        }
        return result;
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
