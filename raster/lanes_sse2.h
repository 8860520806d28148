#pragma once

// The 16-byte lanes of SSE2, as the generic row loops use them. Only files
// built for one instruction set include this; see simd_level_tables.h for why
// everything here has internal linkage.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "raster/whole_lane_masks.h"

namespace tarnwick {
namespace {

struct Sse2_Lanes : Whole_Lane_Masks<Sse2_Lanes> {
    using V = __m128i;
    static constexpr std::size_t bytes = 16;
    // One bit per byte lane, as bits8 gives them.
    static constexpr std::uint32_t all_bits = 0xFFFFu;
    // Whether lookup256 exists at this level.
    static constexpr bool has_lookup = false;
    // Whether the byte arithmetic of SSSE3 exists: interleave_*8, madd8,
    // narrow16, repeat16.
    static constexpr bool has_byte_products = false;

    static V load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

    static V zero() { return _mm_setzero_si128(); }
    static V splat8(std::uint8_t x) { return _mm_set1_epi8(static_cast<char>(x)); }
    static V splat16(std::uint16_t x) { return _mm_set1_epi16(static_cast<short>(x)); }
    static V splat32(std::uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }

    static V eq8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
    static V eq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V both(V a, V b) { return _mm_and_si128(a, b); }
    static V either(V a, V b) { return _mm_or_si128(a, b); }
    static V toggle(V a, V b) { return _mm_xor_si128(a, b); }
    // Bytes of a where m is set, of b elsewhere; m holds whole lanes.
    static V select(V m, V a, V b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
    // The 32-bit lanes of a where m has its top bit set, of b elsewhere.
    static V select_by_sign32(V m, V a, V b) { return select(_mm_srai_epi32(m, 31), a, b); }
    // b where m is clear, 0 where it is set.
    static V unless(V m, V b) { return _mm_andnot_si128(m, b); }
    static V add_saturate8(V a, V b) { return _mm_adds_epu8(a, b); }
    static std::uint32_t bits8(V v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }

    // Bit k: byte k of the 64 at p equals byte lane k % 16 of value.
    static std::uint64_t equal_byte_bits(const void* p, V value) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        return std::uint64_t{bits8(eq8(load(b), value))} | std::uint64_t{bits8(eq8(load(b + 16), value))} << 16 |
               std::uint64_t{bits8(eq8(load(b + 32), value))} << 32 |
               std::uint64_t{bits8(eq8(load(b + 48), value))} << 48;
    }
    // Bit k: pixel k of the 64 RGB32 pixels at p has alpha 0. The alphas of
    // 16 pixels are narrowed to 16 bytes, so one movemask takes 16 pixels.
    static std::uint64_t zero_alpha_bits(const void* p) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        const auto zero_alphas = [](const std::uint8_t* q) {
            const V low = _mm_packs_epi32(alphas(q), alphas(q + 16));
            const V high = _mm_packs_epi32(alphas(q + 32), alphas(q + 48));
            return std::uint64_t{bits8(eq8(_mm_packus_epi16(low, high), zero()))};
        };
        return zero_alphas(b) | zero_alphas(b + 64) << 16 | zero_alphas(b + 128) << 32 | zero_alphas(b + 192) << 48;
    }
    // The alpha of each of the four pixels at p, in its 32-bit lane.
    static V alphas(const std::uint8_t* p) { return _mm_srli_epi32(load(p), 24); }

    // Byte lane k set where bit k of bits is (k < 16); with _msb, where bit
    // k ^ 7 is (mask order).
    static V byte_mask(std::uint32_t bits) { return test_bits(spread_bytes(bits), 0x8040201008040201ull); }
    static V byte_mask_msb(std::uint32_t bits) { return test_bits(spread_bytes(bits), 0x0102040810204080ull); }
    // Dword lane k set where bit k of bits is (k < 4).
    static V dword_mask(std::uint32_t bits) { return test_dwords(bits, _mm_setr_epi32(1, 2, 4, 8)); }
    // Dword lane k with its top bit set where bit (First + k) ^ 7 of
    // `spread` is (the same in every lane): pixel First + k of a block whose
    // mask bits spread holds in mask order. Here the whole lane is set.
    template <std::size_t First> static V dword_mask_msb_at(V spread) {
        const auto bit = [](std::size_t k) { return static_cast<int>(1u << ((First + k) ^ 7u)); };
        const V bits = _mm_setr_epi32(bit(0), bit(1), bit(2), bit(3));
        return _mm_cmpeq_epi32(_mm_and_si128(spread, bits), bits);
    }

    // Byte k / 8 of bits in byte lane k.
    static V spread_bytes(std::uint32_t bits) {
        V x = _mm_cvtsi32_si128(static_cast<int>(bits));
        x = _mm_unpacklo_epi8(x, x);
        x = _mm_unpacklo_epi16(x, x);
        return _mm_unpacklo_epi32(x, x);
    }
    // Byte lanes whose bit of `bit` (one a byte, repeating every 8 bytes) is set.
    static V test_bits(V x, unsigned long long bit_of_lane) {
        const V bit = _mm_set1_epi64x(static_cast<long long>(bit_of_lane));
        return _mm_cmpeq_epi8(_mm_and_si128(x, bit), bit);
    }
    static V test_dwords(std::uint32_t bits, V bit) {
        return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(bits)), bit), bit);
    }

    // 16-bit arithmetic for the alpha rule. alpha_pairs puts each pixel's
    // alpha in the low byte of both of its 16-bit lanes.
    static V alpha_pairs(V pixels) {
        const V alpha = _mm_srli_epi32(pixels, 24);
        return _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    }
    template <int N> static V shift_left16(V a) { return _mm_slli_epi16(a, N); }
    template <int N> static V shift_right16(V a) { return _mm_srli_epi16(a, N); }
    static V mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V mul16_high(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }

    // 32-bit arithmetic for the palette search.
    static V add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V madd16(V a, V b) { return _mm_madd_epi16(a, b); }
    template <int N> static V shift_left32(V a) { return _mm_slli_epi32(a, N); }
    template <int N> static V shift_right32(V a) { return _mm_srli_epi32(a, N); }
    // Lane-wise minimum of values below 2^31.
    static V min31(V a, V b) { return select(_mm_cmpgt_epi32(a, b), b, a); }
    static std::uint32_t smallest32(V v) {
        v = min31(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
        v = min31(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
    }
    // The colours of four consecutive palette entries (8 bytes apart), in
    // the lane order entry_order gives.
    static V entry_colors(const void* entries) {
        const __m128 first = _mm_castsi128_ps(load(entries));
        const __m128 second = _mm_castsi128_ps(load(static_cast<const std::uint8_t*>(entries) + 16));
        return _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    }
    static V entry_order() { return _mm_setr_epi32(0, 1, 2, 3); }
};

}  // namespace
}  // namespace tarnwick
