#pragma once

// The lanes of AVX-512 (F, BW, VL, VBMI, BITALG), as the generic row loops
// use them: 64-byte vectors, and 32-byte ones with the same mask
// registers. Compares give a mask register of one bit a lane (M), which
// selects and stores take as it is, so a store leaves the lanes it skips
// alone without reading them. Only files built for AVX-512 include this.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "raster/lanes_avx2.h"

namespace tarnwick {
namespace {

// Stores that leave the lanes of `kept` alone made as a load of the
// destination, a blend and a whole store, where a masked store takes more
// time: on this machine's CPUs, when the destination is not in the cache
// (bench/README.md, "The AVX-512 level"). Whole_Stores<L> is L with these
// stores.
template <class Lanes> struct Whole_Stores : Lanes, Blended_Stores<Lanes> {
    using Blended_Stores<Lanes>::store_unless;
    using Blended_Stores<Lanes>::store_where32;
};

// Mask bits in mask order (pixel k at bit k ^ 7, lanes.h) in lane order,
// pixel k at bit k, for 32 pixels: each byte lane k takes bit k ^ 7 of the
// 64-bit lane that holds it, every one of which holds the bits.
inline __mmask32 lane_order(std::uint32_t mask_order_bits) {
    // Byte lane 8q + r takes bit 8q + (7 - r).
    const __m256i places =
        _mm256_setr_epi64x(0x0001020304050607ll, 0x08090A0B0C0D0E0Fll, 0x1011121314151617ll, 0x18191A1B1C1D1E1Fll);
    return _mm256_bitshuffle_epi64_mask(_mm256_set1_epi64x(static_cast<long long>(mask_order_bits)), places);
}

// The same for 64 pixels.
inline __mmask64 lane_order(std::uint64_t mask_order_bits) {
    const __m512i places =
        _mm512_setr_epi64(0x0001020304050607ll, 0x08090A0B0C0D0E0Fll, 0x1011121314151617ll, 0x18191A1B1C1D1E1Fll,
                          0x2021222324252627ll, 0x28292A2B2C2D2E2Fll, 0x3031323334353637ll, 0x38393A3B3C3D3E3Fll);
    return _mm512_bitshuffle_epi64_mask(_mm512_set1_epi64(static_cast<long long>(mask_order_bits)), places);
}

// The halves of a 64-byte vector and a 32-byte one widened with zeros,
// written as zero-masked inserts and extracts that the compilers make into
// plain register moves: g++ 12's casts trip its uninitialised-use warning.
inline __m256i low_half(__m512i v) { return _mm512_maskz_extracti64x4_epi64(0xFF, v, 0); }
inline __m256i high_half(__m512i v) { return _mm512_maskz_extracti64x4_epi64(0xFF, v, 1); }
inline __m512i widened(__m256i v) { return _mm512_maskz_inserti64x4(0xFF, _mm512_setzero_si512(), v, 0); }

// A 256-byte table in four 64-byte registers, loaded once for the lookups
// of many vectors: the stores between them might write the table, for all
// the compiler knows, so a lookup from its address loads it each time.
struct Table256 {
    __m512i part[4];
};

inline Table256 table256_of(const std::uint8_t* table) {
    const auto part = [table](int k) { return _mm512_loadu_si512(table + 64 * k); };
    return {{part(0), part(1), part(2), part(3)}};
}

// The 256-entry lookup with VBMI's two-table permutes: each takes 128
// entries by the low seven bits of the index, and the top bit picks one.
inline __m512i lookup256_by_permutes(__m512i idx, const Table256& table) {
    const __m512i low = _mm512_permutex2var_epi8(table.part[0], idx, table.part[1]);
    const __m512i high = _mm512_permutex2var_epi8(table.part[2], idx, table.part[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), low, high);
}

// 32-byte vectors, the arithmetic AVX2's; masks, selects, stores and the
// lookup AVX-512's.
struct Avx512_256_Lanes : Avx2_Lanes {
    using M = __mmask32;
    static constexpr bool has_opmasks = true;
    static constexpr bool cheap_lookup = true;

    static M eq8(V a, V b) { return _mm256_cmpeq_epi8_mask(a, b); }
    static M eq32(V a, V b) { return _mm256_cmpeq_epi32_mask(a, b); }
    using Avx2_Lanes::both;
    using Avx2_Lanes::either;
    static M both(M a, M b) { return a & b; }
    static M either(M a, M b) { return a | b; }
    static V select(M m, V a, V b) { return _mm256_mask_blend_epi8(m, b, a); }
    static V select_by_sign32(M m, V a, V b) { return _mm256_mask_blend_epi32(static_cast<__mmask8>(m), b, a); }
    static M unless(M m, M b) { return ~m & b; }
    static std::uint32_t bits8(M m) { return m; }
    static bool all32(M m) { return (m & 0xFFu) == 0xFFu; }
    static M top_byte_set32(V a) { return _mm256_test_epi32_mask(a, _mm256_set1_epi32(static_cast<int>(0xFF000000u))); }

    // Bit k: byte k of the 64 at p equals byte lane k % 32 of value; pixel
    // k of the 64 RGB32 pixels at p has alpha 0. The compares and lane tests
    // give the bits themselves, put together in mask registers.
    static std::uint64_t equal_byte_bits(const void* p, V value) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        return _mm512_kunpackd(eq8(load(b + 32), value), eq8(load(b), value));
    }
    static std::uint64_t zero_alpha_bits(const void* p) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        const V alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        const auto eight = [&](std::size_t k) { return _mm256_testn_epi32_mask(load(b + 32 * k), alpha); };
        const auto sixteen = [&](std::size_t k) { return _mm512_kunpackb(eight(k + 1), eight(k)); };
        const auto thirty_two = [&](std::size_t k) { return _mm512_kunpackw(sixteen(k + 2), sixteen(k)); };
        return _mm512_kunpackd(thirty_two(4), thirty_two(0));
    }

    static void store_unless(void* p, M kept, V value) { _mm256_mask_storeu_epi8(p, ~kept, value); }
    static void store_where32(void* p, M written, V value) {
        _mm256_mask_storeu_epi32(p, static_cast<__mmask8>(written), value);
    }

    static M byte_mask(std::uint32_t bits) { return bits; }
    static M byte_mask_msb(std::uint32_t bits) { return lane_order(bits); }
    static M dword_mask(std::uint32_t bits) { return bits & 0xFFu; }
    // As AVX2's, each lane tested for its bit into a mask register.
    template <std::size_t First> static M dword_mask_msb_at(V spread) {
        const auto bit = [](std::size_t k) { return static_cast<int>(1u << ((First + k) ^ 7u)); };
        return _mm256_test_epi32_mask(
            spread, _mm256_setr_epi32(bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6), bit(7)));
    }

    struct Toggles {
        M lanes;
        V bits;
    };
    static Toggles toggles32(std::uint32_t lanes, std::uint32_t bits) { return {lanes & 0xFFu, splat32(bits)}; }
    static V toggled(V a, const Toggles& t) {
        return _mm256_mask_xor_epi32(a, static_cast<__mmask8>(t.lanes), a, t.bits);
    }

    // In the low half of a 64-byte vector: one permute reaches 128 entries
    // there, against 64 in a 32-byte one.
    static V lookup256(V idx, const std::uint8_t* table) { return lookup256(idx, table256(table)); }
    using Table256 = tarnwick::Table256;
    static Table256 table256(const std::uint8_t* table) { return table256_of(table); }
    static V lookup256(V idx, const Table256& table) { return low_half(lookup256_by_permutes(widened(idx), table)); }
};

// 64-byte vectors. Shuffles, unpacking and packing work within each 16-byte
// quarter, as AVX2's do within each half.
struct Avx512_Lanes {
    using V = __m512i;
    using M = __mmask64;
    static constexpr std::size_t bytes = 64;
    static constexpr std::uint64_t all_bits = ~std::uint64_t{0};
    static constexpr bool has_lookup = true;
    static constexpr bool has_byte_products = true;
    static constexpr bool has_opmasks = true;
    static constexpr bool cheap_lookup = true;

    static V load(const void* p) { return _mm512_loadu_si512(p); }
    static void store(void* p, V v) { _mm512_storeu_si512(p, v); }

    static V zero() { return _mm512_setzero_si512(); }
    static V splat8(std::uint8_t x) { return _mm512_set1_epi8(static_cast<char>(x)); }
    static V splat16(std::uint16_t x) { return _mm512_set1_epi16(static_cast<short>(x)); }
    static V splat32(std::uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }

    static M eq8(V a, V b) { return _mm512_cmpeq_epi8_mask(a, b); }
    static M eq32(V a, V b) { return _mm512_cmpeq_epi32_mask(a, b); }
    static V both(V a, V b) { return _mm512_and_si512(a, b); }
    static V either(V a, V b) { return _mm512_or_si512(a, b); }
    static V toggle(V a, V b) { return _mm512_xor_si512(a, b); }
    static M both(M a, M b) { return a & b; }
    static M either(M a, M b) { return a | b; }
    static V select(M m, V a, V b) { return _mm512_mask_blend_epi8(m, b, a); }
    static V select_by_sign32(M m, V a, V b) { return _mm512_mask_blend_epi32(static_cast<__mmask16>(m), b, a); }
    static M unless(M m, M b) { return ~m & b; }
    static V add_saturate8(V a, V b) { return _mm512_adds_epu8(a, b); }
    static std::uint64_t bits8(M m) { return m; }
    static bool all32(M m) { return (m & 0xFFFFu) == 0xFFFFu; }
    static M top_byte_set32(V a) { return _mm512_test_epi32_mask(a, _mm512_set1_epi32(static_cast<int>(0xFF000000u))); }

    static void store_unless(void* p, M kept, V value) { _mm512_mask_storeu_epi8(p, ~kept, value); }
    static void store_where32(void* p, M written, V value) {
        _mm512_mask_storeu_epi32(p, static_cast<__mmask16>(written), value);
    }

    static M byte_mask(std::uint64_t bits) { return bits; }
    static M byte_mask_msb(std::uint64_t bits) { return lane_order(bits); }
    static M dword_mask(std::uint32_t bits) { return bits & 0xFFFFu; }
    // The mask bits in every lane, each lane tested for its bit.
    static V spread_mask_bits(std::uint32_t bits) { return splat32(bits); }
    template <std::size_t First> static M dword_mask_msb_at(V spread) {
        const auto bit = [](std::size_t k) { return static_cast<int>(1u << ((First + k) ^ 7u)); };
        return _mm512_test_epi32_mask(
            spread, _mm512_setr_epi32(bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6), bit(7), bit(8), bit(9),
                                      bit(10), bit(11), bit(12), bit(13), bit(14), bit(15)));
    }

    struct Toggles {
        M lanes;
        V bits;
    };
    static Toggles toggles32(std::uint32_t lanes, std::uint32_t bits) { return {lanes & 0xFFFFu, splat32(bits)}; }
    static V toggled(V a, const Toggles& t) {
        return _mm512_mask_xor_epi32(a, static_cast<__mmask16>(t.lanes), a, t.bits);
    }

    static V lookup256(V idx, const std::uint8_t* table) { return lookup256(idx, table256(table)); }
    using Table256 = tarnwick::Table256;
    static Table256 table256(const std::uint8_t* table) { return table256_of(table); }
    static V lookup256(V idx, const Table256& table) { return lookup256_by_permutes(idx, table); }

    static V shuffle8(V table, V idx) { return _mm512_shuffle_epi8(table, idx); }
    static V interleave_lo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
    static V interleave_hi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
    static V madd8(V u, V s) { return _mm512_maddubs_epi16(u, s); }
    static V narrow16(V lo, V hi) { return _mm512_packus_epi16(lo, hi); }
    // Zero-masked with every lane taken, for g++ 12 as low_half.
    static V repeat16(const std::uint8_t* p) {
        return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }

    template <int N> static V shift_right16(V a) { return _mm512_srli_epi16(a, N); }
    static V mul16_high(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static V add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm512_sub_epi16(a, b); }

    static V add32(V a, V b) { return _mm512_add_epi32(a, b); }
    static V madd16(V a, V b) { return _mm512_madd_epi16(a, b); }
    template <int N> static V shift_left32(V a) { return _mm512_slli_epi32(a, N); }
    template <int N> static V shift_right32(V a) { return _mm512_srli_epi32(a, N); }
    static V min31(V a, V b) { return _mm512_min_epu32(a, b); }
    static std::uint32_t smallest32(V v) {
        const __m256i half = _mm256_min_epu32(low_half(v), high_half(v));
        return Avx2_Lanes::smallest32(half);
    }
    // Sixteen entries: each quarter takes two entries of each 64-byte load.
    static V entry_colors(const void* entries) {
        const __m512 first = _mm512_castsi512_ps(load(entries));
        const __m512 second = _mm512_castsi512_ps(load(static_cast<const std::uint8_t*>(entries) + 64));
        return _mm512_castps_si512(_mm512_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    }
    static V entry_order() { return _mm512_setr_epi32(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15); }
};

}  // namespace
}  // namespace tarnwick
