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

// The palette values of a 32-pixel block's pattern pixels, put in place in
// its vectors. Every row of the highlight pattern marks two columns in 32,
// so within one row all blocks that start at the same phase share where
// their pattern pixels are: this keeps those places from the last block
// seen, and then two loads and a shuffle per vector map them, instead of a
// lookup of the whole vector. Row words with more marks take the lookup.
// Needs byte shuffles (has_lookup).
template <class L>
class Pattern_Columns {
    using V = typename L::V;

public:
    static constexpr std::size_t vectors = 32 / L::bytes;

    // Makes the block with pattern bits `bits` the current one.
    void use(std::uint32_t bits) {
        if (valid_ && bits == bits_) return;
        valid_ = true;
        bits_ = bits;
        pairs_ = true;
        for (std::size_t v = 0; v < vectors; ++v) {
            const std::uint32_t own = (bits >> (v * L::bytes)) & low_bits<L::bytes>();
            if (__builtin_popcount(own) > 2) pairs_ = false;
            lanes_[v] = L::byte_mask(own);
            // The lowest marked lane takes byte 0 of the pair, the other byte 1.
            first_[v] = static_cast<std::size_t>(__builtin_ctz(own | 0x80000000u)) & (L::bytes - 1);
            const std::uint32_t rest = own & (own - 1);
            second_[v] = static_cast<std::size_t>(__builtin_ctz(rest | 0x80000000u)) & (L::bytes - 1);
            place_[v] = L::both(L::eq8(L::lane_numbers(), L::splat8(static_cast<std::uint8_t>(second_[v]))),
                                L::splat8(1));
        }
    }

    // Vector v of the current block, s loaded from src: pattern pixels as
    // palette[s], others as s.
    V mapped(std::size_t v, const std::uint8_t* src, V s, const std::uint8_t* palette) const {
        if (!pairs_) return L::select(lanes_[v], L::lookup256(s, palette), s);
        const std::uint32_t pair = palette[src[first_[v]]] | std::uint32_t{palette[src[second_[v]]]} << 8;
        return L::select(lanes_[v], L::shuffle8(L::splat32(pair), place_[v]), s);
    }

private:
    bool valid_ = false;
    bool pairs_ = false;
    std::uint32_t bits_ = 0;
    V lanes_[vectors];
    V place_[vectors];
    std::size_t first_[vectors];
    std::size_t second_[vectors];
};

// Pixels of one vector through the palette where `bits` has theirs, for
// blocks that Pattern_Columns does not cover.
template <class L>
typename L::V mapped_lanes(typename L::V s, std::uint32_t bits, const std::uint8_t* palette) {
    return L::select(L::byte_mask(bits), L::lookup256(s, palette), s);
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

    // Each vector as its plain twin's, with its pattern pixels put in place
    // before the store; without byte shuffles, the plain row and then a
    // pass over the pattern pixels.
    static void row_highlighted(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                                std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette) {
        if constexpr (Wide::has_lookup) {
            const Magic_Index m(magic);
            Pattern_Columns<Wide> columns;
            const auto kernel = [&]<class B>(B, std::size_t i) {
                using L = typename B::Lanes;
                highlight_block<B>(columns, src + i, pattern_bits<B::pixels>(row_word, column_phase, i), palette,
                                   [&](std::size_t j, typename L::V s, typename L::V mapped) {
                                       const auto d = L::load(dst + i + j);
                                       L::store(dst + i + j, L::select(m.lanes<L>(s), d, mapped));
                                   });
            };
            if (!cover_row<Wide, Narrow, 1>(count, dst, kernel))
                scalar::index8_row_highlighted(src, dst, count, magic, row_word, column_phase, palette);
        } else {
            row(src, dst, count, magic);
            map_pattern_pixels(src, dst, count, magic, row_word, column_phase, palette);
        }
    }

    // Calls store(j, s, mapped) for the vector at pixel j of the block B at
    // src, s being its source and mapped s with its pattern pixels through
    // the palette.
    template <class B, class Store>
    static void highlight_block(Pattern_Columns<Wide>& columns, const std::uint8_t* src, std::uint32_t pattern,
                                const std::uint8_t* palette, const Store& store) {
        using L = typename B::Lanes;
        if constexpr (L::bytes == Wide::bytes && B::pixels == 32) {
            columns.use(pattern);
            for (std::size_t v = 0; v < Pattern_Columns<Wide>::vectors; ++v) {
                const std::size_t j = v * L::bytes;
                const auto s = L::load(src + j);
                store(j, s, columns.mapped(v, src + j, s, palette));
            }
        } else {
            for (std::size_t j = 0; j < B::pixels; j += L::bytes) {
                const auto s = L::load(src + j);
                store(j, s, mapped_lanes<L>(s, (pattern >> j) & low_bits<L::bytes>(), palette));
            }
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

    // As row_highlighted without magic; rows too short for a vector, and
    // instruction sets without byte shuffles, copy and then map.
    static void row_substitute(const std::uint8_t* src, std::uint8_t* dst, std::size_t count,
                               std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette) {
        if constexpr (Wide::has_lookup) {
            Pattern_Columns<Wide> columns;
            const auto kernel = [&]<class B>(B, std::size_t i) {
                using L = typename B::Lanes;
                highlight_block<B>(columns, src + i, pattern_bits<B::pixels>(row_word, column_phase, i), palette,
                                   [&](std::size_t j, typename L::V, typename L::V mapped) {
                                       L::store(dst + i + j, mapped);
                                   });
            };
            if (cover_row<Wide, Narrow, 1>(count, dst, kernel)) return;
        }
        if (count != 0) std::memcpy(dst, src, count);
        map_pattern_pixels(src, dst, count, -1, row_word, column_phase, palette);
    }
};

}  // namespace
}  // namespace tarnwick
