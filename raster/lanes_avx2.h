#pragma once

// The 32-byte lanes of AVX2, as the generic row loops use them. Only files
// built for AVX2 include this. Shuffles, unpacking and packing work within
// each 16-byte half; the loops only pair operations that undo each other.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "raster/lookup_by_rows.h"
#include "raster/whole_lane_masks.h"

namespace tarnwick {
namespace {

struct Avx2_Lanes : Whole_Lane_Masks<Avx2_Lanes> {
    using V = __m256i;
    static constexpr std::size_t bytes = 32;
    static constexpr std::uint32_t all_bits = 0xFFFFFFFFu;
    static constexpr bool has_lookup = true;
    static constexpr bool has_byte_products = true;

    static V load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void store(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

    static V zero() { return _mm256_setzero_si256(); }
    static V splat8(std::uint8_t x) { return _mm256_set1_epi8(static_cast<char>(x)); }
    static V splat16(std::uint16_t x) { return _mm256_set1_epi16(static_cast<short>(x)); }
    static V splat32(std::uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }

    static V eq8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    static V eq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V both(V a, V b) { return _mm256_and_si256(a, b); }
    static V either(V a, V b) { return _mm256_or_si256(a, b); }
    static V toggle(V a, V b) { return _mm256_xor_si256(a, b); }
    static V select(V m, V a, V b) { return _mm256_blendv_epi8(b, a, m); }
    static V select_by_sign8(V m, V a, V b) { return _mm256_blendv_epi8(b, a, m); }
    static V unless(V m, V b) { return _mm256_andnot_si256(m, b); }
    static std::uint32_t bits8(V v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }

    // Bit k: byte k of the 64 at p equals byte lane k % 32 of value.
    static std::uint64_t equal_byte_bits(const void* p, V value) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        return std::uint64_t{bits8(eq8(load(b), value))} | std::uint64_t{bits8(eq8(load(b + 32), value))} << 32;
    }
    // Bit k: pixel k of the 64 RGB32 pixels at p has alpha 0. The alphas of
    // 32 pixels are narrowed to 32 bytes; the packs work within halves, which
    // leaves groups of four pixels in the order 0, 2, 4, 6, 1, 3, 5, 7, put
    // back in order before the movemask.
    static std::uint64_t zero_alpha_bits(const void* p) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        const auto zero_alphas = [](const std::uint8_t* q) {
            const V low = _mm256_packs_epi32(alphas(q), alphas(q + 32));
            const V high = _mm256_packs_epi32(alphas(q + 64), alphas(q + 96));
            const V groups = _mm256_packus_epi16(low, high);
            const V ordered = _mm256_permutevar8x32_epi32(groups, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
            return std::uint64_t{bits8(eq8(ordered, zero()))};
        };
        return zero_alphas(b) | zero_alphas(b + 128) << 32;
    }
    // The alpha of each of the eight pixels at p, in its 32-bit lane.
    static V alphas(const std::uint8_t* p) { return _mm256_srli_epi32(load(p), 24); }

    // Byte lane k set where bit k of bits is (k < 32); with _msb, where bit
    // k ^ 7 is (mask order).
    static V byte_mask(std::uint32_t bits) { return test_bits(spread_bytes(bits), 0x8040201008040201ull); }
    static V byte_mask_msb(std::uint32_t bits) { return test_bits(spread_bytes(bits), 0x0102040810204080ull); }
    // Dword lane k set where bit k of bits is (k < 8).
    static V dword_mask(std::uint32_t bits) {
        return test_dwords(bits, _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128));
    }
    // As Sse2_Lanes::dword_mask_msb_at, each bit shifted into the top one.
    template <std::size_t First> static V dword_mask_msb_at(V spread) {
        const auto shift = [](std::size_t k) { return static_cast<int>(31 - ((First + k) ^ 7u)); };
        return _mm256_sllv_epi32(
            spread, _mm256_setr_epi32(shift(0), shift(1), shift(2), shift(3), shift(4), shift(5), shift(6), shift(7)));
    }

    // Byte k / 8 of bits in byte lane k. Every 16-byte half holds all four
    // bytes of bits, so the in-half shuffle can reach them.
    static V spread_bytes(std::uint32_t bits) {
        const V spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                          2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
        return _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), spread);
    }
    static V test_bits(V x, unsigned long long bit_of_lane) {
        const V bit = _mm256_set1_epi64x(static_cast<long long>(bit_of_lane));
        return _mm256_cmpeq_epi8(_mm256_and_si256(x, bit), bit);
    }
    static V test_dwords(std::uint32_t bits, V bit) {
        return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), bit), bit);
    }

    // Shuffles within each 16-byte half.
    static V shuffle8(V table, V idx) { return _mm256_shuffle_epi8(table, idx); }
    // As Sse41_Lanes::lookup256, each row of entries in both halves.
    static V lookup256(V idx, const std::uint8_t* table) { return lookup_by_rows<Avx2_Lanes>(idx, table); }

    static V interleave_lo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V interleave_hi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V madd8(V u, V s) { return _mm256_maddubs_epi16(u, s); }
    static V narrow16(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
    static V repeat16(const std::uint8_t* p) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static V add_saturate8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V select_by_sign32(V m, V a, V b) {
        return _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(b), _mm256_castsi256_ps(a), _mm256_castsi256_ps(m)));
    }
    template <int N> static V shift_left16(V a) { return _mm256_slli_epi16(a, N); }
    template <int N> static V shift_right16(V a) { return _mm256_srli_epi16(a, N); }
    static V mul16_high(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }

    static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V madd16(V a, V b) { return _mm256_madd_epi16(a, b); }
    template <int N> static V shift_left32(V a) { return _mm256_slli_epi32(a, N); }
    template <int N> static V shift_right32(V a) { return _mm256_srli_epi32(a, N); }
    static V min31(V a, V b) { return _mm256_min_epu32(a, b); }
    static std::uint32_t smallest32(V v) {
        __m128i x = _mm_min_epu32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        x = _mm_min_epu32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
        x = _mm_min_epu32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(x));
    }
    // Eight entries: each half takes two entries of each 32-byte load.
    static V entry_colors(const void* entries) {
        const __m256 first = _mm256_castsi256_ps(load(entries));
        const __m256 second = _mm256_castsi256_ps(load(static_cast<const std::uint8_t*>(entries) + 32));
        return _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    }
    static V entry_order() { return _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7); }
};

}  // namespace
}  // namespace tarnwick
