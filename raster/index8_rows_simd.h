#pragma once

// The Index8 row loops of one instruction set, written once over its lanes:
// Wide for the body of a row, Narrow for rows shorter than a Wide vector.
// Every block loads source and destination, selects, and stores; pattern
// and mask pixels that go through the palette are fixed up one by one
// afterwards, or looked up a whole vector at a time when many are.

#include <cstddef>
#include <cstdint>

#include "raster/row_blocks.h"
#include "raster/scalar_pixel_loops.h"

namespace tarnwick {
namespace {

// The byte lanes whose index equals magic; none when magic lies outside
// 0..255, as an index is compared with it as a whole integer.
struct Magic_Index {
    explicit Magic_Index(std::int32_t magic)
        : value(static_cast<std::uint8_t>(magic)), in_range(magic >= 0 && magic <= 255 ? 0xFF : 0) {}

    template <class L>
    typename L::V lanes(typename L::V s) const {
        return L::both(L::eq8(s, L::splat8(value)), L::splat8(in_range));
    }

    std::uint8_t value;
    std::uint8_t in_range;
};

// More fix-ups than this in one vector cost more than a vector lookup.
inline constexpr int most_fix_ups = 8;

// Stores one vector of indices: dst keeps its byte where `kept` is set; the
// others become palette[s] where `mapped` has their bit, else s.
template <class L>
void store_mapped(const std::uint8_t* src, std::uint8_t* dst, typename L::V s, typename L::V d,
                  typename L::V kept, std::uint32_t mapped, const std::uint8_t* palette) {
    const std::uint32_t fix = mapped & low_bits<L::bytes>() & ~L::bits8(kept);
    if constexpr (L::has_lookup) {
        if (__builtin_popcount(fix) > most_fix_ups) {
            L::store(dst, L::select(kept, d, L::select(L::byte_mask(fix), L::lookup256(s, palette), s)));
            return;
        }
    }
    L::store(dst, L::select(kept, d, s));
    for_each_bit(fix, [&](unsigned k) { dst[k] = palette[src[k]]; });
}

template <class Wide, class Narrow>
struct Index8_Rows {
    static void row(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic) {
        const Magic_Index m(magic);
        const auto kernel = [&]<class B>(B, std::size_t i) {
            using L = typename B::Lanes;
            for (std::size_t j = i; j < i + B::pixels; j += L::bytes) {
                const auto s = L::load(src + j);
                L::store(dst + j, L::select(m.lanes<L>(s), L::load(dst + j), s));
            }
        };
        if (!cover_row<Wide, Narrow, 1>(count, dst, kernel)) scalar::index8_row(src, dst, count, magic);
    }

    static void row_highlighted(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                                std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette) {
        const Magic_Index m(magic);
        const auto kernel = [&]<class B>(B, std::size_t i) {
            using L = typename B::Lanes;
            const std::uint32_t pattern = pattern_bits<B::pixels>(row_word, column_phase, i);
            for (std::size_t j = 0; j < B::pixels; j += L::bytes) {
                const auto s = L::load(src + i + j);
                store_mapped<L>(src + i + j, dst + i + j, s, L::load(dst + i + j), m.lanes<L>(s), pattern >> j,
                                palette);
            }
        };
        if (!cover_row<Wide, Narrow, 1>(count, dst, kernel))
            scalar::index8_row_highlighted(src, dst, count, magic, row_word, column_phase, palette);
    }

    static void row_masked(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                           const std::uint8_t* mask_byte, std::uint32_t mask_bit) {
        const Magic_Index m(magic);
        const auto kernel = [&]<class B>(B, std::size_t i) {
            using L = typename B::Lanes;
            const std::uint32_t clipped = mask_bits<B::pixels>(mask_byte, mask_bit + i);
            for (std::size_t j = 0; j < B::pixels; j += L::bytes) {
                const auto s = L::load(src + i + j);
                const auto kept = L::either(m.lanes<L>(s), L::byte_mask(clipped >> j));
                L::store(dst + i + j, L::select(kept, L::load(dst + i + j), s));
            }
        };
        if (!cover_row<Wide, Narrow, 1>(count, dst, kernel))
            scalar::index8_row_masked(src, dst, count, magic, mask_byte, mask_bit);
    }

    static void row_masked_highlighted(const std::uint8_t* src, std::uint8_t* dst, std::size_t count,
                                       std::int32_t magic, std::uint32_t row_word, std::uint32_t column_phase,
                                       const std::uint8_t* palette, const std::uint8_t* mask_byte,
                                       std::uint32_t mask_bit) {
        const Magic_Index m(magic);
        const auto kernel = [&]<class B>(B, std::size_t i) {
            using L = typename B::Lanes;
            const std::uint32_t mapped = mask_bits<B::pixels>(mask_byte, mask_bit + i) |
                                         pattern_bits<B::pixels>(row_word, column_phase, i);
            for (std::size_t j = 0; j < B::pixels; j += L::bytes) {
                const auto s = L::load(src + i + j);
                store_mapped<L>(src + i + j, dst + i + j, s, L::load(dst + i + j), m.lanes<L>(s), mapped >> j,
                                palette);
            }
        };
        if (!cover_row<Wide, Narrow, 1>(count, dst, kernel))
            scalar::index8_row_masked_highlighted(src, dst, count, magic, row_word, column_phase, palette,
                                                  mask_byte, mask_bit);
    }

    static void row_substitute(const std::uint8_t* src, std::uint8_t* dst, std::size_t count,
                               std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette) {
        const auto kernel = [&]<class B>(B, std::size_t i) {
            using L = typename B::Lanes;
            const std::uint32_t pattern = pattern_bits<B::pixels>(row_word, column_phase, i);
            for (std::size_t j = 0; j < B::pixels; j += L::bytes) {
                const auto s = L::load(src + i + j);
                store_mapped<L>(src + i + j, dst + i + j, s, s, L::zero(), pattern >> j, palette);
            }
        };
        if (!cover_row<Wide, Narrow, 1>(count, dst, kernel))
            scalar::index8_row_substitute(src, dst, count, row_word, column_phase, palette);
    }
};

}  // namespace
}  // namespace tarnwick
