#pragma once

// Run scanning of one instruction set, from bit masks: each block of 64
// pixels becomes one bit a pixel by the level's lanes (equal_byte_bits,
// zero_alpha_bits: compares and movemasks, or what the level has for them),
// a row's run edges are the bits that differ from the one before them, and
// their places are written out by counting trailing zeros, a fixed number
// at a time past the last edge. Among runs shorter than a block no branch
// depends on where one ends; a run longer than a block, and the run a row
// starts in, is passed over a round of vectors at a time, and its end costs
// a branch.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "raster/lanes.h"
#include "raster/pixel_loops.h"
#include "vexa/color.h"

namespace tarnwick {
namespace {

template <Lanes L>
requires Block_Bit_Lanes<L>
struct Run_Scanning {
    static constexpr std::size_t block = 64;
    // What put_edges writes at most past the last edge, and one more.
    static_assert(run_edge_spare >= 7 + 1);

    // The transparent pixels of a block of 64 at p, pixel k in bit k, and the
    // pixel a row shorter than a block is filled up with; whether one pixel
    // is drawable. For passing over long runs, `matches` compares one vector
    // of pixels, setting the byte lanes whose bits in `tested` (one for each
    // pixel) tell a transparent pixel.
    struct Magic_Pixels {
        using Pixel = std::uint8_t;
        std::uint64_t operator()(const std::uint8_t* p) const { return L::equal_byte_bits(p, magic_lanes); }
        bool drawable(const std::uint8_t* p) const { return *p != transparent; }
        Mask<L> matches(const std::uint8_t* p) const { return L::eq8(L::load(p), magic_lanes); }
        static constexpr std::size_t vector_pixels = L::bytes;
        static constexpr std::uint64_t tested = L::all_bits;
        static Magic_Pixels of(std::uint8_t index) { return {L::splat8(index), index}; }
        typename L::V magic_lanes;
        std::uint8_t transparent;
    };
    struct Zero_Alpha_Pixels {
        using Pixel = VT_RGB32;
        std::uint64_t operator()(const VT_RGB32* p) const { return L::zero_alpha_bits(p); }
        bool drawable(const VT_RGB32* p) const { return p->a != 0; }
        Mask<L> matches(const VT_RGB32* p) const { return L::eq8(L::load(p), L::zero()); }
        static constexpr std::size_t vector_pixels = L::bytes / 4;
        static constexpr std::uint64_t tested = L::all_bits & 0x8888888888888888u;
        static Zero_Alpha_Pixels of(VT_RGB32) { return {}; }
        VT_RGB32 transparent{};
    };

    // Inside a run that pixel i - 1 belongs to, drawable or transparent:
    // the first i' >= i from which the next four vectors of pixels are not
    // all of that run, or from which fewer than four are left. The four
    // compares are taken together before one movemask, so long runs cost a
    // few instructions a round, and their ends a branch.
    template <bool Drawable, class Transparent> static std::size_t pass_over(const Transparent& transparent,
                                                                             const typename Transparent::Pixel* src,
                                                                             std::size_t i, std::size_t count) {
        constexpr std::size_t v = Transparent::vector_pixels;
        for (; i + 4 * v <= count; i += 4 * v) {
            const auto m0 = transparent.matches(src + i);
            const auto m1 = transparent.matches(src + i + v);
            const auto m2 = transparent.matches(src + i + 2 * v);
            const auto m3 = transparent.matches(src + i + 3 * v);
            if constexpr (Drawable) {
                if ((L::bits8(L::either(L::either(m0, m1), L::either(m2, m3))) & Transparent::tested) != 0) break;
            } else {
                if ((L::bits8(L::both(L::both(m0, m1), L::both(m2, m3))) & Transparent::tested) != Transparent::tested)
                    break;
            }
        }
        return i;
    }
    // The same after a pixel that is drawable where `drawable` is 1 and
    // transparent where it is 0. The kind of run mostly stays from one row
    // start, or one block without edges, to the next, so this branch is
    // foreseen on long runs; on sprite runs it is taken once a row.
    template <class Transparent> static std::size_t pass_over(const Transparent& transparent,
                                                              const typename Transparent::Pixel* src, std::size_t i,
                                                              std::size_t count, std::uint64_t drawable) {
        return drawable != 0 ? pass_over<true>(transparent, src, i, count)
                             : pass_over<false>(transparent, src, i, count);
    }

    // The transparent bits of the row's last pixels i .. count - 1, fewer
    // than a block, with every bit from count - i up set: from the row's
    // last 64 pixels where it has them, else from a copy of pixels i on
    // filled up with transparent pixels, so nothing outside the row is read.
    template <class Transparent> static std::uint64_t last_block(const Transparent& transparent,
                                                                 const typename Transparent::Pixel* row, std::size_t i,
                                                                 std::size_t count) {
        const std::size_t n = count - i;
        if (count >= block) return transparent(row + count - block) >> (block - n) | ~std::uint64_t{0} << n;
        return short_row<Transparent>(transparent.transparent, row + i, n);
    }
    // Out of line, so that the copy's room on the stack is made only for
    // rows shorter than a block; given the transparent pixel rather than
    // its test, so that the test stays in registers in the callers.
    template <class Transparent>
    [[gnu::noinline]] static std::uint64_t short_row(typename Transparent::Pixel transparent,
                                                     const typename Transparent::Pixel* row, std::size_t count) {
        typename Transparent::Pixel filled[block];
        for (auto& pixel : filled) pixel = transparent;
        std::memcpy(filled, row, count * sizeof(typename Transparent::Pixel));
        return Transparent::of(transparent)(filled);
    }

    // Writes i + k for every set bit k of `bits`, lowest first, to out, and
    // returns how many there are: one place, then rounds of seven while
    // there are more, each written whether or not a bit is left for it
    // (those past the last are of no matter). The block at the end of a long
    // run mostly holds one edge, and among runs shorter than a block every
    // block holds two to eight, so either way the branches are foreseen.
    static std::size_t put_edges(std::uint64_t bits, std::size_t i, std::uint16_t* out) {
        const std::size_t total = count_ones(bits);
        const auto put = [&](std::size_t k) {
            out[k] = static_cast<std::uint16_t>(i + trailing_zeros(bits));
            bits &= bits - 1;
        };
        put(0);
        for (std::size_t k = 1; k < total; k += 7) {
            for (std::size_t j = 0; j < 7; ++j) put(k + j);
        }
        return total;
    }
    // The compiler's popcount is a library call where the level has no
    // instruction for it (SSE2).
    static std::size_t count_ones(std::uint64_t bits) {
#if defined(__POPCNT__) || defined(__aarch64__)
        return static_cast<std::size_t>(__builtin_popcountll(bits));
#else
        bits -= bits >> 1 & 0x5555555555555555u;
        bits = (bits & 0x3333333333333333u) + (bits >> 2 & 0x3333333333333333u);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return static_cast<std::size_t>(bits * 0x0101010101010101u >> 56);
#endif
    }
    // The trailing zero count, 64 for 0: BMI's tzcnt where the level has
    // it, else a sentinel bit 63, which changes no other answer.
    static std::size_t trailing_zeros(std::uint64_t bits) {
#if defined(__BMI__)
        return static_cast<std::size_t>(__builtin_ia32_tzcnt_u64(bits));
#else
        return static_cast<std::size_t>(__builtin_ctzll(bits | std::uint64_t{1} << 63));
#endif
    }

    // Pixel_Loops::*_run_edges over the transparent bits of each block: the
    // edges of a block are the bits of its drawable pixels that differ from
    // those of the pixel before each, the last of the previous block before
    // its first.
    template <class Transparent> static std::size_t run_edges(const Transparent& transparent,
                                                              const typename Transparent::Pixel* src, std::size_t count,
                                                              std::uint16_t* edges) {
        // A row starts inside the run of its first pixel, which is passed
        // over as a long run is, its start an edge if it is drawable; where
        // nothing is passed over, the blocks start at 0 with nothing
        // drawable before them.
        std::uint64_t before = count != 0 && transparent.drawable(src) ? 1 : 0;  // the pixel before i, in bit 0
        edges[0] = 0;
        std::size_t i = pass_over(transparent, src, 0, count, before);
        if (i == 0) before = 0;
        std::size_t n = before;
        while (i + block <= count) {
            const std::uint64_t drawable = ~transparent(src + i);
            const std::uint64_t changes = drawable ^ (drawable << 1 | before);
            before = drawable >> 63;
            i += block;
            // Where runs are shorter than a block, every block has edges and
            // this branch is foreseen; a block without is inside a long run.
            if (changes != 0) {
                n += put_edges(changes, i - block, edges + n);
            } else {
                i = pass_over(transparent, src, i, count, before);
            }
        }
        if (i < count) {
            // The bits past the row's end are clear, so a run to its end ends
            // at count here.
            const std::uint64_t drawable = ~last_block(transparent, src, i, count);
            n += put_edges(drawable ^ (drawable << 1 | before), i, edges + n);
            before = 0;
        }
        // A run through the last pixel of a row of whole blocks.
        edges[n] = static_cast<std::uint16_t>(count);
        return n + before;
    }

    static std::size_t index8_run_edges(const std::uint8_t* src, std::size_t count, std::int32_t magic,
                                        std::uint16_t* edges) {
        if (magic < 0 || magic > 255) {
            // Every index differs from it: the row is one run.
            edges[0] = 0;
            edges[1] = static_cast<std::uint16_t>(count);
            return count != 0 ? 2 : 0;
        }
        const auto index = static_cast<std::uint8_t>(magic);
        return run_edges(Magic_Pixels::of(index), src, count, edges);
    }

    static std::size_t rgb32_run_edges(const VT_RGB32* src, std::size_t count, std::uint16_t* edges) {
        return run_edges(Zero_Alpha_Pixels{}, src, count, edges);
    }

    static std::size_t rgb32_find_transparent(const VT_RGB32* src, std::size_t count) {
        const Zero_Alpha_Pixels transparent;
        std::size_t i = 0;
        for (; i + block <= count; i += block) {
            const std::uint64_t bits = transparent(src + i);
            if (bits != 0) return i + static_cast<std::size_t>(__builtin_ctzll(bits));
        }
        if (i == count) return count;
        return i + static_cast<std::size_t>(__builtin_ctzll(last_block(transparent, src, i, count)));
    }
};

}  // namespace
}  // namespace tarnwick
