#pragma once

// The 16-byte lanes of Advanced SIMD on aarch64, as the generic row loops
// use them. Every operation gives, lane for lane, what its SSE2 namesake in
// lanes_sse2.h gives, so the loops built on them equal the scalar ones the
// same way. Only files built for aarch64 include this; see
// simd_level_tables.h for why everything here has internal linkage.
//
// The 256-entry lookup comes from four 64-byte table lookups, so the Index8
// loops map palette values in the vector; the alpha rule takes the 16-bit
// products, as SSE2 does.

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#include "raster/whole_lane_masks.h"

namespace tarnwick {
namespace {

struct Neon_Lanes : Whole_Lane_Masks<Neon_Lanes> {
    using V = uint8x16_t;
    static constexpr std::size_t bytes = 16;
    // One bit per byte lane, as bits8 gives them.
    static constexpr std::uint32_t all_bits = 0xFFFFu;
    static constexpr bool has_lookup = true;
    static constexpr bool has_byte_products = false;

    static V load(const void* p) { return vld1q_u8(static_cast<const std::uint8_t*>(p)); }
    static void store(void* p, V v) { vst1q_u8(static_cast<std::uint8_t*>(p), v); }

    static V zero() { return vdupq_n_u8(0); }
    static V splat8(std::uint8_t x) { return vdupq_n_u8(x); }
    static V splat16(std::uint16_t x) { return vreinterpretq_u8_u16(vdupq_n_u16(x)); }
    static V splat32(std::uint32_t x) { return vreinterpretq_u8_u32(vdupq_n_u32(x)); }

    static V eq8(V a, V b) { return vceqq_u8(a, b); }
    static V eq32(V a, V b) { return vreinterpretq_u8_u32(vceqq_u32(u32(a), u32(b))); }
    static V both(V a, V b) { return vandq_u8(a, b); }
    static V either(V a, V b) { return vorrq_u8(a, b); }
    static V toggle(V a, V b) { return veorq_u8(a, b); }
    // Bits of a where m is set, of b elsewhere; m holds whole lanes.
    static V select(V m, V a, V b) { return vbslq_u8(m, a, b); }
    // The 32-bit lanes of a where m has its top bit set, of b elsewhere.
    static V select_by_sign32(V m, V a, V b) {
        return select(vreinterpretq_u8_s32(vshrq_n_s32(vreinterpretq_s32_u8(m), 31)), a, b);
    }
    // b where m is clear, 0 where it is set.
    static V unless(V m, V b) { return vbicq_u8(b, m); }
    static V add_saturate8(V a, V b) { return vqaddq_u8(a, b); }
    // The top bit of byte lane k in bit k: each top bit moved to its place
    // within its half, and the eight of each half summed.
    static std::uint32_t bits8(V v) {
        static constexpr std::int8_t places[16] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};
        const V placed = vshlq_u8(vshrq_n_u8(v, 7), vld1q_s8(places));
        return std::uint32_t{vaddv_u8(vget_low_u8(placed))} | std::uint32_t{vaddv_u8(vget_high_u8(placed))} << 8;
    }

    // Bit k: byte k of the 64 at p equals byte lane k % 16 of value.
    static std::uint64_t equal_byte_bits(const void* p, V value) {
        const uint8x16x4_t b = vld1q_u8_x4(static_cast<const std::uint8_t*>(p));
        return bits64(vceqq_u8(b.val[0], value), vceqq_u8(b.val[1], value), vceqq_u8(b.val[2], value),
                      vceqq_u8(b.val[3], value));
    }
    // Bit k: pixel k of the 64 RGB32 pixels at p has alpha 0; each
    // de-interleaving load gives the alphas of 16 pixels as one vector.
    static V alphas(const std::uint8_t* p) { return vld4q_u8(p).val[3]; }
    static std::uint64_t zero_alpha_bits(const void* p) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        return bits64(vceqzq_u8(alphas(b)), vceqzq_u8(alphas(b + 64)), vceqzq_u8(alphas(b + 128)),
                      vceqzq_u8(alphas(b + 192)));
    }

    // Byte lane k set where bit k of bits is (k < 16); with _msb, where bit
    // k ^ 7 is (mask order).
    static V byte_mask(std::uint32_t bits) {
        static constexpr std::uint8_t bit_of_lane[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        return vtstq_u8(spread_bytes(bits), vld1q_u8(bit_of_lane));
    }
    static V byte_mask_msb(std::uint32_t bits) {
        static constexpr std::uint8_t bit_of_lane[16] = {128, 64, 32, 16, 8, 4, 2, 1, 128, 64, 32, 16, 8, 4, 2, 1};
        return vtstq_u8(spread_bytes(bits), vld1q_u8(bit_of_lane));
    }
    // Dword lane k set where bit k of bits is (k < 4).
    static V dword_mask(std::uint32_t bits) {
        static constexpr std::uint32_t bit_of_lane[4] = {1, 2, 4, 8};
        return vreinterpretq_u8_u32(vtstq_u32(vdupq_n_u32(bits), vld1q_u32(bit_of_lane)));
    }
    // As Sse2_Lanes::dword_mask_msb_at, each bit shifted into the top one.
    template <std::size_t First> static V dword_mask_msb_at(V spread) {
        static constexpr std::int32_t shifts[4] = {
            static_cast<std::int32_t>(31 - ((First + 0) ^ 7u)), static_cast<std::int32_t>(31 - ((First + 1) ^ 7u)),
            static_cast<std::int32_t>(31 - ((First + 2) ^ 7u)), static_cast<std::int32_t>(31 - ((First + 3) ^ 7u))};
        return vreinterpretq_u8_u32(vshlq_u32(u32(spread), vld1q_s32(shifts)));
    }

    // Byte k / 8 of bits in byte lane k.
    static V spread_bytes(std::uint32_t bits) {
        return vcombine_u8(vdup_n_u8(static_cast<std::uint8_t>(bits)), vdup_n_u8(static_cast<std::uint8_t>(bits >> 8)));
    }

    // table[idx] in every byte lane, table being 256 bytes: a lookup in the
    // first 64 entries gives 0 for larger indices, and each further lookup
    // keeps what it has for indices outside its 64.
    static V lookup256(V idx, const std::uint8_t* table) {
        V found = vqtbl4q_u8(vld1q_u8_x4(table), idx);
        found = vqtbx4q_u8(found, vld1q_u8_x4(table + 64), vsubq_u8(idx, vdupq_n_u8(64)));
        found = vqtbx4q_u8(found, vld1q_u8_x4(table + 128), vsubq_u8(idx, vdupq_n_u8(128)));
        return vqtbx4q_u8(found, vld1q_u8_x4(table + 192), vsubq_u8(idx, vdupq_n_u8(192)));
    }

    // 16-bit arithmetic for the alpha rule. alpha_pairs puts each pixel's
    // alpha in the low byte of both of its 16-bit lanes.
    static V alpha_pairs(V pixels) {
        const uint32x4_t alpha = vshrq_n_u32(u32(pixels), 24);
        return vreinterpretq_u8_u32(vorrq_u32(alpha, vshlq_n_u32(alpha, 16)));
    }
    template <int N> static V shift_left16(V a) { return vreinterpretq_u8_u16(vshlq_n_u16(u16(a), N)); }
    template <int N> static V shift_right16(V a) { return vreinterpretq_u8_u16(vshrq_n_u16(u16(a), N)); }
    static V mul16(V a, V b) { return vreinterpretq_u8_u16(vmulq_u16(u16(a), u16(b))); }
    // The high halves of the unsigned 32-bit products.
    static V mul16_high(V a, V b) {
        const uint32x4_t low = vmull_u16(vget_low_u16(u16(a)), vget_low_u16(u16(b)));
        const uint32x4_t high = vmull_high_u16(u16(a), u16(b));
        return vreinterpretq_u8_u16(vuzp2q_u16(vreinterpretq_u16_u32(low), vreinterpretq_u16_u32(high)));
    }
    static V add16(V a, V b) { return vreinterpretq_u8_u16(vaddq_u16(u16(a), u16(b))); }
    static V sub16(V a, V b) { return vreinterpretq_u8_u16(vsubq_u16(u16(a), u16(b))); }

    // 32-bit arithmetic for the palette search.
    static V add32(V a, V b) { return vreinterpretq_u8_u32(vaddq_u32(u32(a), u32(b))); }
    // Each 32-bit lane: the sum of the signed products of its two 16-bit
    // lanes in a and b (wrapping, as on x86).
    static V madd16(V a, V b) {
        const int16x8_t x = vreinterpretq_s16_u8(a);
        const int16x8_t y = vreinterpretq_s16_u8(b);
        const int32x4_t low = vmull_s16(vget_low_s16(x), vget_low_s16(y));
        const int32x4_t high = vmull_high_s16(x, y);
        return vreinterpretq_u8_s32(vpaddq_s32(low, high));
    }
    template <int N> static V shift_left32(V a) { return vreinterpretq_u8_u32(vshlq_n_u32(u32(a), N)); }
    template <int N> static V shift_right32(V a) { return vreinterpretq_u8_u32(vshrq_n_u32(u32(a), N)); }
    // Lane-wise minimum of values below 2^31.
    static V min31(V a, V b) { return vreinterpretq_u8_u32(vminq_u32(u32(a), u32(b))); }
    static std::uint32_t smallest32(V v) { return vminvq_u32(u32(v)); }
    // The colours of four consecutive palette entries (8 bytes apart), in
    // the lane order entry_order gives: the even words of 32 bytes.
    static V entry_colors(const void* entries) {
        return vreinterpretq_u8_u32(vld2q_u32(static_cast<const std::uint32_t*>(entries)).val[0]);
    }
    static V entry_order() {
        static constexpr std::uint32_t order[4] = {0, 1, 2, 3};
        return vreinterpretq_u8_u32(vld1q_u32(order));
    }

private:
    // One bit per byte lane of four masks of whole lanes, lane k of a in bit
    // k, of b in bit 16 + k and so on: each lane kept as its bit of a byte,
    // and the bytes summed pairwise until eight remain.
    static std::uint64_t bits64(V a, V b, V c, V d) {
        static constexpr std::uint8_t bit_of_lane[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        const V bit = vld1q_u8(bit_of_lane);
        const V ab = vpaddq_u8(vandq_u8(a, bit), vandq_u8(b, bit));
        const V cd = vpaddq_u8(vandq_u8(c, bit), vandq_u8(d, bit));
        const V abcd = vpaddq_u8(ab, cd);
        return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(abcd, abcd)), 0);
    }
    static uint16x8_t u16(V v) { return vreinterpretq_u16_u8(v); }
    static uint32x4_t u32(V v) { return vreinterpretq_u32_u8(v); }
};

}  // namespace
}  // namespace tarnwick
