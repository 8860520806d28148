#pragma once

// The Index8 row loops of one instruction set, written once over its lanes:
// Wide for the body of a row, Narrow for rows shorter than a Wide vector.
// Every vector loads source and destination, selects, and stores, without
// branching on pixel values. Pixels that go through the palette are looked
// up in the vector before its store where the instruction set has byte
// shuffles, and fixed up one by one after it where it has not.

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Pixel x through the palette unless it is magic, after a pass that stored
// it plain; branch-free, since which pixels are magic is as unpredictable
// as the image.
inline void map_pixel(const std::uint8_t* src, std::uint8_t* dst, std::size_t x, std::int32_t magic,
                      const std::uint8_t* palette) {
    const std::uint8_t v = src[x];
    const auto keep = static_cast<std::uint8_t>(v == magic ? 0xFF : 0);
    dst[x] = static_cast<std::uint8_t>((dst[x] & keep) | (palette[v] & ~keep));
}

// Pattern pixels through the palette, after a pass that stored them plain.
// A row word marks the same columns in every 32, so this walks each marked
// column with a stride of 32 instead of testing every pixel; with the two
// marks of a pattern row that is two pixels in 32, at the same cost in
// every row.
inline void map_pattern_pixels(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                               std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette) {
    for_each_bit(row_word, [&](unsigned bit) {
        for (std::size_t x = (bit - column_phase) & 31u; x < count; x += 32) map_pixel(src, dst, x, magic, palette);
    });
}

// The palette values of a vector's pattern pixels, put in place, for
// vectors of 32 pixels. Every row of the highlight pattern marks two columns
// in 32, so within one row all vectors that start at the same phase share
// where their pattern pixels are: this keeps those places from the last
// vector seen, and then two loads and a shuffle map them, where a lookup of
// the whole vector would take some forty instructions. Row words with more
// marks take the lookup.
template <class L>
class Pattern_Columns {
    static_assert(L::bytes == 32 && L::has_lookup);
    using V = typename L::V;

public:
    // Makes the vector with pattern bits `bits` the current one.
    void use(std::uint32_t bits) {
        if (valid_ && bits == bits_) return;
        valid_ = true;
        bits_ = bits;
        pair_ = __builtin_popcount(bits) <= 2;
        lanes_ = L::byte_mask(bits);
        // The lowest marked lane takes byte 0 of the pair, the other byte 1.
        first_ = static_cast<std::size_t>(__builtin_ctz(bits | 0x80000000u));
        second_ = static_cast<std::size_t>(__builtin_ctz((bits & (bits - 1)) | 0x80000000u));
        place_ = L::both(L::eq8(L::lane_numbers(), L::splat8(static_cast<std::uint8_t>(second_))), L::splat8(1));
    }

    // The current vector, s loaded from src: pattern pixels as palette[s],
    // others as s.
    V mapped(const std::uint8_t* src, V s, const std::uint8_t* palette) const {
        if (!pair_) return L::select(lanes_, L::lookup256(s, palette), s);
        const std::uint32_t pair = palette[src[first_]] | std::uint32_t{palette[src[second_]]} << 8;
        return L::select(lanes_, L::shuffle8(L::splat32(pair), place_), s);
    }

private:
    bool valid_ = false;
    bool pair_ = false;
    std::uint32_t bits_ = 0;
    V lanes_;
    V place_;
    std::size_t first_ = 0;
    std::size_t second_ = 0;
};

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

    // With 32-byte vectors, each vector as its plain twin's with its
    // pattern pixels put in place before the store. With 16-byte ones that
    // costs more than the plain row and then a pass over the pattern pixels.
    static void row_highlighted(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                                std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette) {
        if constexpr (Wide::bytes == 32) {
            const Magic_Index m(magic);
            Pattern_Columns<Wide> columns;
            const auto kernel = [&]<class B>(B, std::size_t i) {
                using L = typename B::Lanes;
                const std::uint32_t pattern = pattern_bits<B::pixels>(row_word, column_phase, i);
                const auto s = L::load(src + i);
                typename L::V mapped;
                if constexpr (L::bytes == 32) {
                    columns.use(pattern);
                    mapped = columns.mapped(src + i, s, palette);
                } else {
                    mapped = L::select(L::byte_mask(pattern), L::lookup256(s, palette), s);
                }
                L::store(dst + i, L::select(m.lanes<L>(s), L::load(dst + i), mapped));
            };
            if (!cover_row<Wide, Narrow, 1>(count, dst, kernel))
                scalar::index8_row_highlighted(src, dst, count, magic, row_word, column_phase, palette);
        } else {
            row(src, dst, count, magic);
            map_pattern_pixels(src, dst, count, magic, row_word, column_phase, palette);
        }
    }

    static void row_masked(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                           const std::uint8_t* mask_byte, std::uint32_t mask_bit) {
        const Magic_Index m(magic);
        const auto kernel = [&]<class B>(B, std::size_t i) {
            using L = typename B::Lanes;
            const std::uint32_t clipped = mask_bits<B::pixels>(mask_byte, mask_bit + i);
            for (std::size_t j = 0; j < B::pixels; j += L::bytes) {
                const auto s = L::load(src + i + j);
                const auto kept = L::either(m.lanes<L>(s), L::byte_mask_msb(mask_from(clipped, j)));
                L::store(dst + i + j, L::select(kept, L::load(dst + i + j), s));
            }
        };
        if (!cover_row<Wide, Narrow, 1>(count, dst, kernel))
            scalar::index8_row_masked(src, dst, count, magic, mask_byte, mask_bit);
    }

    // Pixels under a set mask bit go through the palette, and so do pattern
    // pixels: every vector is looked up whole where the instruction set can
    // (a skip for vectors without such pixels mispredicts on clipped runs
    // and costs more than it saves); elsewhere masked pixels are mapped one
    // at a time and pattern pixels in a pass of their own.
    static void row_masked_highlighted(const std::uint8_t* src, std::uint8_t* dst, std::size_t count,
                                       std::int32_t magic, std::uint32_t row_word, std::uint32_t column_phase,
                                       const std::uint8_t* palette, const std::uint8_t* mask_byte,
                                       std::uint32_t mask_bit) {
        const Magic_Index m(magic);
        const auto kernel = [&]<class B>(B, std::size_t i) {
            using L = typename B::Lanes;
            const std::uint32_t clipped = mask_bits<B::pixels>(mask_byte, mask_bit + i);
            const std::uint32_t pattern = pattern_bits<B::pixels>(row_word, column_phase, i);
            for (std::size_t j = 0; j < B::pixels; j += L::bytes) {
                const auto s = L::load(src + i + j);
                const auto d = L::load(dst + i + j);
                const auto kept = m.lanes<L>(s);
                if constexpr (L::has_lookup) {
                    const auto mapped = L::either(L::byte_mask_msb(mask_from(clipped, j)), L::byte_mask(pattern >> j));
                    L::store(dst + i + j, L::select(kept, d, L::select(mapped, L::lookup256(s, palette), s)));
                } else {
                    L::store(dst + i + j, L::select(kept, d, s));
                    for_each_bit(mask_from(clipped, j) & mask_order_low_bits<L::bytes>(), [&](unsigned bit) {
                        map_pixel(src, dst, i + j + (bit ^ 7u), magic, palette);
                    });
                }
            }
        };
        if (!cover_row<Wide, Narrow, 1>(count, dst, kernel)) {
            scalar::index8_row_masked_highlighted(src, dst, count, magic, row_word, column_phase, palette,
                                                  mask_byte, mask_bit);
        } else if constexpr (!Wide::has_lookup) {
            map_pattern_pixels(src, dst, count, magic, row_word, column_phase, palette);
        }
    }

    // A copy, then the pattern pixels: cheaper than mapping in the vectors,
    // as nothing is selected.
    static void row_substitute(const std::uint8_t* src, std::uint8_t* dst, std::size_t count,
                               std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette) {
        if (count != 0) std::memcpy(dst, src, count);
        map_pattern_pixels(src, dst, count, -1, row_word, column_phase, palette);
    }
};

}  // namespace
}  // namespace tarnwick
