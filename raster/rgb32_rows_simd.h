#pragma once

// The RGB32 row loops of one instruction set, written once over its lanes
// (one pixel a 32-bit lane). The plain loop runs the alpha rule on every
// pixel of a vector at once; the others select between source, complemented
// source and destination without branching, on the top bit of each lane.

#include <cstddef>
#include <cstdint>

#include "raster/lanes.h"
#include "raster/row_blocks.h"
#include "raster/scalar_pixel_loops.h"
#include "vexa/color.h"

namespace tarnwick {
namespace {

template <Lanes Wide, Lanes Narrow> struct Rgb32_Rows {
    static constexpr std::uint32_t alpha_byte = 0xFF000000u;
    static constexpr std::uint32_t color_bytes = 0x00FFFFFFu;

    // The lanes whose pixel's alpha is not 0.
    template <class L> static Mask<L> drawn(typename L::V s) { return L::top_byte_set32(s); }

    // How the pattern pixels of each vector of a block of N pixels have
    // their colour bytes toggled, for the blocks at one place in the
    // pattern.
    template <class L, std::size_t N> struct Pattern_Toggles {
        static constexpr std::size_t vectors = N / (L::bytes / 4);
        using Toggles = decltype(L::toggles32(0, 0));

        explicit Pattern_Toggles(std::uint32_t bits) {
            for (std::size_t k = 0; k < vectors; ++k)
                toggles[k] = L::toggles32(bits >> (k * (L::bytes / 4)), color_bytes);
        }

        Toggles toggles[vectors];
    };

    // The alpha rule of blend_rgb32_pixel: (s * a + d * (255 - a)) / 255 on
    // each colour byte, s and d its source and destination bytes and a the
    // source's alpha, and alpha 255. Mixing gives the source's colour at
    // alpha 255 and the destination's at alpha 0, so only alpha 0 needs the
    // destination kept whole. x / 255 is (x * 0x8081) >> 23.
    template <class L> static typename L::V blended(typename L::V s, typename L::V d) {
        if constexpr (L::has_byte_products) {
            return blended_by_byte_products<L>(s, d);
        } else {
            return blended_by_16bit_products<L>(s, d);
        }
    }

    // Interleaved, each (s, d) pair of a colour byte is one 16-bit lane,
    // and one product of unsigned and signed bytes gives
    // a * (s - 128) + (255 - a) * (d - 128), which lies in -32640 .. 32385;
    // plus 128 * 255 it is the sum to divide. The alpha lanes get no weights
    // and 255 * 255, so they come out as 255.
    template <class L> static typename L::V blended_by_byte_products(typename L::V s, typename L::V d) {
        // Per 16 bytes: the weights a, 255 - a of the colour lanes of the
        // first two pixels and of the last two (byte 0x80 gives 0).
        alignas(16) static constexpr std::uint8_t alpha_of_first_two[16] = {3, 3, 3, 3, 3, 3, 0x80, 0x80,
                                                                            7, 7, 7, 7, 7, 7, 0x80, 0x80};
        alignas(16) static constexpr std::uint8_t alpha_of_last_two[16] = {11, 11, 11, 11, 11, 11, 0x80, 0x80,
                                                                           15, 15, 15, 15, 15, 15, 0x80, 0x80};
        alignas(16) static constexpr std::uint8_t complement[16] = {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0,
                                                                    0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0};
        // 128 * 255 in the colour lanes, 255 * 255 in the alpha lanes.
        alignas(16) static constexpr std::uint8_t offset[16] = {0x80, 0x7F, 0x80, 0x7F, 0x80, 0x7F, 0x01, 0xFE,
                                                                0x80, 0x7F, 0x80, 0x7F, 0x80, 0x7F, 0x01, 0xFE};
        const auto to_signed = L::splat8(0x80);
        const auto s_signed = L::toggle(s, to_signed);
        const auto d_signed = L::toggle(d, to_signed);
        const auto flip = L::repeat16(complement);
        const auto first_weights = L::toggle(L::shuffle8(s, L::repeat16(alpha_of_first_two)), flip);
        const auto last_weights = L::toggle(L::shuffle8(s, L::repeat16(alpha_of_last_two)), flip);
        const auto by_255 = L::splat16(0x8081);
        const auto quotient = [&](typename L::V weights, typename L::V pairs) {
            const auto sum = L::add16(L::madd8(weights, pairs), L::repeat16(offset));
            return L::template shift_right16<7>(L::mul16_high(sum, by_255));
        };
        const auto first = quotient(first_weights, L::interleave_lo8(s_signed, d_signed));
        const auto last = quotient(last_weights, L::interleave_hi8(s_signed, d_signed));
        return L::select_by_sign32(drawn<L>(s), L::narrow16(first, last), d);
    }

    // The even bytes of each pixel in the low byte of their 16-bit lanes,
    // with the low half of the products; the odd ones where they stand, in
    // the high byte, times 256 by a * 256, with the high half.
    template <class L> static typename L::V blended_by_16bit_products(typename L::V s, typename L::V d) {
        const auto even_bytes = L::splat32(0x00FF00FFu);
        const auto odd_bytes = L::splat32(0xFF00FF00u);
        const auto a_even = L::alpha_pairs(s);
        const auto a_odd = L::template shift_left16<8>(a_even);
        const auto even = L::add16(L::mul16(L::both(s, even_bytes), a_even),
                                   L::mul16(L::both(d, even_bytes), L::toggle(a_even, even_bytes)));
        const auto odd = L::add16(L::mul16_high(L::both(s, odd_bytes), a_odd),
                                  L::mul16_high(L::both(d, odd_bytes), L::toggle(a_odd, odd_bytes)));
        // On the odd bytes the quotient goes back to the high byte: a shift
        // by 8 - 7.
        const auto by_255 = L::splat16(0x8081);
        const auto even_quotient = L::template shift_right16<7>(L::mul16_high(even, by_255));
        const auto odd_quotient_high = L::mul16_high(odd, by_255);
        const auto odd_quotient = L::both(L::add16(odd_quotient_high, odd_quotient_high), odd_bytes);
        const auto colors = L::either(L::either(even_quotient, odd_quotient), L::splat32(alpha_byte));
        return L::select(L::eq32(a_even, L::zero()), d, colors);
    }

    // Blocks whose pixels all have alpha 255 are copied: common enough in
    // whole images to earn the branch, and rare enough in mixed ones to
    // predict well.
    static void row_blend(const VT_RGB32* src, VT_RGB32* dst, std::size_t count) {
        const auto kernel = [&]<class B>(B, std::size_t i) {
            using L = typename B::Lanes;
            constexpr std::size_t step = L::bytes / 4;
            constexpr std::size_t vectors = B::pixels / step;
            const VT_RGB32* s = src + i;
            VT_RGB32* d = dst + i;
            typename L::V pixels[vectors];
            for (std::size_t k = 0; k < vectors; ++k) pixels[k] = L::load(s + k * step);
            auto alphas = pixels[0];
            for (std::size_t k = 1; k < vectors; ++k) alphas = L::both(alphas, pixels[k]);
            if (L::all32(L::eq32(L::either(alphas, L::splat32(color_bytes)), L::splat32(0xFFFFFFFFu)))) {
                for (std::size_t k = 0; k < vectors; ++k) L::store(d + k * step, pixels[k]);
            } else {
                for (std::size_t k = 0; k < vectors; ++k)
                    L::store(d + k * step, blended<L>(pixels[k], L::load(d + k * step)));
            }
        };
        const auto rest = [&](std::size_t i, std::size_t n) {
            scalar::Rgb32_Row_Rule::rows<false, false>(src + i, dst + i, n, 0, 0, nullptr, 0);
        };
        run_row_once<Wide, Narrow, 4>(count, dst, kernel, rest);
    }

    // Each vector of a block: pixels that are drawn (alpha not 0) and not
    // clipped get `pixel`, the others keep the destination. The pattern
    // toggles are made once per place in the pattern, and each block's mask
    // bits are spread once for all its vectors.
    template <bool Masked, bool Highlighted>
    static void select_rows(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                            std::uint32_t column_phase, const std::uint8_t* mask_byte, std::uint32_t mask_bit) {
        const auto make = [&]<class B>(B, std::size_t start) {
            using L = typename B::Lanes;
            using Toggles = Pattern_Toggles<L, B::pixels>;
            const std::uint32_t bits = Highlighted ? pattern_bits<B::pixels>(row_word, column_phase, start) : 0;
            // [=]: the plain loops leave the mask arguments uncaptured.
            return [=, pattern = Toggles(bits)](std::size_t i) {
                decltype(L::spread_mask_bits(0)) clipped{};
                if constexpr (Masked) clipped = L::spread_mask_bits(mask_bits<B::pixels>(mask_byte, mask_bit + i));
                for_each_index<Toggles::vectors>([&](auto k) {
                    constexpr std::size_t j = decltype(k)::value * (L::bytes / 4);
                    const auto s = L::load(src + i + j);
                    auto drawing = drawn<L>(s);
                    if constexpr (Masked) drawing = L::unless(L::template dword_mask_msb_at<j>(clipped), drawing);
                    const auto pixel = Highlighted ? L::toggled(s, pattern.toggles[decltype(k)::value]) : s;
                    L::store_where32(dst + i + j, drawing, pixel);
                });
            };
        };
        if (!cover_row_by_phase<Wide, Narrow, 4>(count, dst, make))
            scalar::Rgb32_Row_Rule::rows<Masked, Highlighted>(src, dst, count, row_word, column_phase, mask_byte,
                                                              mask_bit);
    }

    // Every RGB32 row loop by its flags (row_loops.h); plain drawing is the
    // alpha rule of row_blend.
    template <bool Masked, bool Highlighted> static void rows(const VT_RGB32* src, VT_RGB32* dst, std::size_t count,
                                                              std::uint32_t row_word, std::uint32_t column_phase,
                                                              const std::uint8_t* mask_byte, std::uint32_t mask_bit) {
        if constexpr (!Masked && !Highlighted) {
            row_blend(src, dst, count);
        } else {
            select_rows<Masked, Highlighted>(src, dst, count, row_word, column_phase, mask_byte, mask_bit);
        }
    }

    // Flattened, as the image loops are, so its block kernels stay in
    // registers.
    [[gnu::flatten]] static void row_substitute(const VT_RGB32* src, VT_RGB32* dst, std::size_t count,
                                                std::uint32_t row_word, std::uint32_t column_phase) {
        const auto make = [&]<class B>(B, std::size_t start) {
            using L = typename B::Lanes;
            using Toggles = Pattern_Toggles<L, B::pixels>;
            return
                [src, dst, pattern = Toggles(pattern_bits<B::pixels>(row_word, column_phase, start))](std::size_t i) {
                    for (std::size_t k = 0; k < Toggles::vectors; ++k) {
                        const std::size_t j = i + k * (L::bytes / 4);
                        L::store(dst + j, L::toggled(L::load(src + j), pattern.toggles[k]));
                    }
                };
        };
        if (!cover_row_by_phase<Wide, Narrow, 4>(count, dst, make))
            scalar::rgb32_row_substitute(src, dst, count, row_word, column_phase);
    }
};

}  // namespace
}  // namespace tarnwick
