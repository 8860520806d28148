#pragma once

// The RGB32 row loops of one instruction set, written once over its lanes
// (one pixel a 32-bit lane). The plain loop runs the alpha rule on every
// pixel of a vector at once; the others select between source, complemented
// source and destination without branching.

#include <cstddef>
#include <cstdint>

#include "raster/row_blocks.h"
#include "raster/scalar_pixel_loops.h"
#include "vexa/color.h"

namespace tarnwick {
namespace {

template <class Wide, class Narrow>
struct Rgb32_Rows {
    static constexpr std::uint32_t alpha_byte = 0xFF000000u;
    static constexpr std::uint32_t color_bytes = 0x00FFFFFFu;

    template <class L>
    static typename L::V transparent(typename L::V s) {
        return L::eq32(L::both(s, L::splat32(alpha_byte)), L::zero());
    }
    // Colour bytes complemented in the lanes whose bit is set in pattern.
    template <class L>
    static typename L::V highlighted(typename L::V s, std::uint32_t pattern) {
        return L::toggle(s, L::both(L::dword_mask(pattern), L::splat32(color_bytes)));
    }
    // (s * a + d * (255 - a)) / 255 on each 16-bit lane of one half.
    template <class L>
    static typename L::V mix(typename L::V s, typename L::V d) {
        const auto a = L::spread_alpha(s);
        return L::div255(L::add16(L::mul16(s, a), L::mul16(d, L::toggle(a, L::splat16(255)))));
    }
    // The alpha rule of blend_rgb32_pixel: mixing gives the source's colour
    // at alpha 255 and the destination's at alpha 0, so only alpha 0 needs
    // the destination kept whole; every other alpha becomes 255.
    template <class L>
    static typename L::V blended(typename L::V s, typename L::V d) {
        const auto colors = L::narrow(mix<L>(L::widen_lo(s), L::widen_lo(d)), mix<L>(L::widen_hi(s), L::widen_hi(d)));
        return L::select(transparent<L>(s), d, L::either(colors, L::splat32(alpha_byte)));
    }

    static void row_blend(const VT_RGB32* src, VT_RGB32* dst, std::size_t count) {
        const auto kernel = [&]<class B>(B, std::size_t i) {
            using L = typename B::Lanes;
            for (std::size_t j = i; j < i + B::pixels; j += L::bytes / 4) {
                const auto s = L::load(src + j);
                // All opaque is common enough in whole images to earn its
                // branch, and rare enough in mixed ones to predict well.
                if (L::bits8(L::eq32(L::either(s, L::splat32(color_bytes)), L::splat32(0xFFFFFFFFu))) ==
                    L::all_bits) {
                    L::store(dst + j, s);
                } else {
                    L::store(dst + j, blended<L>(s, L::load(dst + j)));
                }
            }
        };
        const auto rest = [&](std::size_t i, std::size_t n) { scalar::rgb32_row_blend(src + i, dst + i, n); };
        run_row_once<Wide, Narrow, 4>(count, dst, kernel, rest);
    }

    static void row_highlighted(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                                std::uint32_t column_phase) {
        const auto kernel = [&]<class B>(B, std::size_t i) {
            using L = typename B::Lanes;
            const std::uint32_t pattern = pattern_bits<B::pixels>(row_word, column_phase, i);
            for (std::size_t j = 0; j < B::pixels; j += L::bytes / 4) {
                const auto s = L::load(src + i + j);
                const auto d = L::load(dst + i + j);
                L::store(dst + i + j, L::select(transparent<L>(s), d, highlighted<L>(s, pattern >> j)));
            }
        };
        if (!cover_row<Wide, Narrow, 4>(count, dst, kernel))
            scalar::rgb32_row_highlighted(src, dst, count, row_word, column_phase);
    }

    static void row_masked(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, const std::uint8_t* mask_byte,
                           std::uint32_t mask_bit) {
        const auto kernel = [&]<class B>(B, std::size_t i) {
            using L = typename B::Lanes;
            const std::uint32_t clipped = mask_bits<B::pixels>(mask_byte, mask_bit + i);
            for (std::size_t j = 0; j < B::pixels; j += L::bytes / 4) {
                const auto s = L::load(src + i + j);
                const auto kept = L::either(transparent<L>(s), L::dword_mask_msb(mask_from(clipped, j)));
                L::store(dst + i + j, L::select(kept, L::load(dst + i + j), s));
            }
        };
        if (!cover_row<Wide, Narrow, 4>(count, dst, kernel))
            scalar::rgb32_row_masked(src, dst, count, mask_byte, mask_bit);
    }

    static void row_masked_highlighted(const VT_RGB32* src, VT_RGB32* dst, std::size_t count,
                                       std::uint32_t row_word, std::uint32_t column_phase,
                                       const std::uint8_t* mask_byte, std::uint32_t mask_bit) {
        const auto kernel = [&]<class B>(B, std::size_t i) {
            using L = typename B::Lanes;
            const std::uint32_t clipped = mask_bits<B::pixels>(mask_byte, mask_bit + i);
            const std::uint32_t pattern = pattern_bits<B::pixels>(row_word, column_phase, i);
            for (std::size_t j = 0; j < B::pixels; j += L::bytes / 4) {
                const auto s = L::load(src + i + j);
                const auto kept = L::either(transparent<L>(s), L::dword_mask_msb(mask_from(clipped, j)));
                L::store(dst + i + j, L::select(kept, L::load(dst + i + j), highlighted<L>(s, pattern >> j)));
            }
        };
        if (!cover_row<Wide, Narrow, 4>(count, dst, kernel))
            scalar::rgb32_row_masked_highlighted(src, dst, count, row_word, column_phase, mask_byte, mask_bit);
    }

    static void row_substitute(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                               std::uint32_t column_phase) {
        const auto kernel = [&]<class B>(B, std::size_t i) {
            using L = typename B::Lanes;
            const std::uint32_t pattern = pattern_bits<B::pixels>(row_word, column_phase, i);
            for (std::size_t j = 0; j < B::pixels; j += L::bytes / 4)
                L::store(dst + i + j, highlighted<L>(L::load(src + i + j), pattern >> j));
        };
        if (!cover_row<Wide, Narrow, 4>(count, dst, kernel))
            scalar::rgb32_row_substitute(src, dst, count, row_word, column_phase);
    }
};

}  // namespace
}  // namespace tarnwick
