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

    template <class L> typename L::V lanes(typename L::V s) const {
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

// The palette values of the pattern pixels of a block of 32, put in place,
// for blocks with at most one pattern pixel at an even place and one at an
// odd place. Every row of the highlight pattern marks two such columns in
// 32 (r and 31 - r), so within one row all blocks that start at the same
// phase share where their pattern pixels are: this holds those places, made
// once for them, and then four loads and a 16-bit broadcast of the two
// values (the even one in the low byte) map a block, where a lookup of each
// vector would take some forty instructions.
template <class L> class Pattern_Pair {
    using V = typename L::V;
    static constexpr std::uint32_t even_places = 0x55555555u;

public:
    static constexpr std::size_t vectors = 32 / L::bytes;

    // Whether the blocks of a row with this word fit.
    static bool fits(std::uint32_t row_word) {
        return __builtin_popcount(row_word & even_places) <= 1 && __builtin_popcount(row_word & ~even_places) <= 1;
    }

    // For the blocks with pattern bits `bits`, which fit. A place without a
    // mark reads a pixel that no lane takes.
    explicit Pattern_Pair(std::uint32_t bits)
        : even_(static_cast<std::size_t>(__builtin_ctz((bits & even_places) | 0x40000000u))),
          odd_(static_cast<std::size_t>(__builtin_ctz((bits & ~even_places) | 0x80000000u))) {
        for (std::size_t k = 0; k < vectors; ++k) lanes_[k] = L::byte_mask(bits >> (k * L::bytes));
    }

    // The palette values of the block at src, for mapped.
    V values(const std::uint8_t* src, const std::uint8_t* palette) const {
        return L::splat16(static_cast<std::uint16_t>(palette[src[even_]] | palette[src[odd_]] << 8));
    }
    // Vector k of the block, s: pattern pixels as their palette values,
    // others as s.
    V mapped(std::size_t k, V values, V s) const { return L::select(lanes_[k], values, s); }

private:
    std::size_t even_;
    std::size_t odd_;
    V lanes_[vectors];
};

// The pattern lanes of each vector of a block of N pixels, for the blocks
// that start at one place in the pattern.
template <class L, std::size_t N> struct Pattern_Lanes {
    static constexpr std::size_t vectors = N / L::bytes;

    explicit Pattern_Lanes(std::uint32_t bits) {
        for (std::size_t k = 0; k < vectors; ++k) lanes[k] = L::byte_mask(bits >> (k * L::bytes));
    }

    typename L::V lanes[vectors];
};

template <class Wide, class Narrow> struct Index8_Rows {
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

    // Where the lanes have byte shuffles, each vector as its plain twin's
    // with its pattern pixels put in place before the store: for the two
    // marks of a pattern row by a Pattern_Pair, for other row words (and in
    // vectors shorter than 32) by a lookup of the whole vector. Elsewhere
    // the plain row and then a pass over the pattern pixels.
    static void row_highlighted(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                                std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette) {
        if constexpr (Wide::has_lookup) {
            const Magic_Index m(magic);
            const auto lookup = [&]<class B>(B, std::size_t start) {
                using L = typename B::Lanes;
                const std::uint32_t pattern = pattern_bits<B::pixels>(row_word, column_phase, start);
                return [src, dst, palette, m, pattern](std::size_t i) {
                    for (std::size_t j = 0; j < B::pixels; j += L::bytes) {
                        const auto s = L::load(src + i + j);
                        const auto mapped = L::select(L::byte_mask(pattern >> j), L::lookup256(s, palette), s);
                        L::store(dst + i + j, L::select(m.lanes<L>(s), L::load(dst + i + j), mapped));
                    }
                };
            };
            const auto pair = [&]<class B>(B block, std::size_t start) {
                using L = typename B::Lanes;
                if constexpr (B::pixels == 32) {
                    return [src, dst, palette, m,
                            columns = Pattern_Pair<L>(pattern_bits<32>(row_word, column_phase, start))](std::size_t i) {
                        const auto values = columns.values(src + i, palette);
                        for (std::size_t k = 0; k < columns.vectors; ++k) {
                            const std::size_t j = i + k * L::bytes;
                            const auto s = L::load(src + j);
                            L::store(dst + j, L::select(m.lanes<L>(s), L::load(dst + j), columns.mapped(k, values, s)));
                        }
                    };
                } else {
                    return lookup(block, start);
                }
            };
            const bool covered = Pattern_Pair<Wide>::fits(row_word)
                                     ? cover_row_by_phase<Wide, Narrow, 1>(count, dst, pair)
                                     : cover_row_by_phase<Wide, Narrow, 1>(count, dst, lookup);
            if (!covered) scalar::index8_row_highlighted(src, dst, count, magic, row_word, column_phase, palette);
        } else {
            row(src, dst, count, magic);
            map_pattern_pixels(src, dst, count, magic, row_word, column_phase, palette);
        }
    }

    static void row_masked(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                           const std::uint8_t* mask_byte, std::uint32_t mask_bit) {
        const Magic_Index m(magic);
        const auto kernel = [&]<class B>(B, std::size_t i, bool on_byte) {
            using L = typename B::Lanes;
            const std::uint32_t clipped = mask_bits<B::pixels>(mask_byte, mask_bit + i, on_byte);
            for (std::size_t j = 0; j < B::pixels; j += L::bytes) {
                const auto s = L::load(src + i + j);
                const auto kept = L::either(m.lanes<L>(s), L::byte_mask_msb(mask_from(clipped, j)));
                L::store(dst + i + j, L::select(kept, L::load(dst + i + j), s));
            }
        };
        bool covered;
        if constexpr (Wide::bytes == 32) {
            // The middle blocks of a row start 32 pixels apart, so they are
            // all on a mask byte or all off: their loop tests that once and
            // loads their mask bytes straight into the vectors. (With 16-byte
            // vectors that measured slower than testing each block.)
            covered = cover_row_by_phase<Wide, Narrow, 1>(count, dst, [&]<class B>(B block, std::size_t start) {
                return [&kernel, block, on_byte = (mask_bit + start) % 8 == 0](std::size_t i) {
                    kernel(block, i, on_byte);
                };
            });
        } else {
            covered = cover_row<Wide, Narrow, 1>(count, dst,
                                                 [&]<class B>(B block, std::size_t i) { kernel(block, i, false); });
        }
        if (!covered) scalar::index8_row_masked(src, dst, count, magic, mask_byte, mask_bit);
    }

    // Pixels under a set mask bit go through the palette, and so do pattern
    // pixels: every vector is looked up whole where the lanes have byte
    // shuffles, with its pattern lanes made once per place in the pattern (a
    // cheaper path for blocks without set mask bits mispredicts on clipped
    // runs and costs more than it saves); elsewhere masked pixels are mapped
    // one at a time and pattern pixels in a pass of their own.
    static void row_masked_highlighted(const std::uint8_t* src, std::uint8_t* dst, std::size_t count,
                                       std::int32_t magic, std::uint32_t row_word, std::uint32_t column_phase,
                                       const std::uint8_t* palette, const std::uint8_t* mask_byte,
                                       std::uint32_t mask_bit) {
        const Magic_Index m(magic);
        if constexpr (Wide::has_lookup) {
            const auto make = [&]<class B>(B, std::size_t start) {
                using L = typename B::Lanes;
                return [=, pattern = Pattern_Lanes<L, B::pixels>(
                               pattern_bits<B::pixels>(row_word, column_phase, start))](std::size_t i) {
                    const std::uint32_t clipped = mask_bits<B::pixels>(mask_byte, mask_bit + i);
                    for (std::size_t k = 0; k < pattern.vectors; ++k) {
                        const std::size_t j = k * L::bytes;
                        const auto s = L::load(src + i + j);
                        const auto mapped = L::either(L::byte_mask_msb(mask_from(clipped, j)), pattern.lanes[k]);
                        const auto looked_up = L::select(mapped, L::lookup256(s, palette), s);
                        L::store(dst + i + j, L::select(m.lanes<L>(s), L::load(dst + i + j), looked_up));
                    }
                };
            };
            if (!cover_row_by_phase<Wide, Narrow, 1>(count, dst, make)) {
                scalar::index8_row_masked_highlighted(src, dst, count, magic, row_word, column_phase, palette,
                                                      mask_byte, mask_bit);
            }
        } else {
            const auto kernel = [&]<class B>(B, std::size_t i) {
                using L = typename B::Lanes;
                const std::uint32_t clipped = mask_bits<B::pixels>(mask_byte, mask_bit + i);
                for (std::size_t j = 0; j < B::pixels; j += L::bytes) {
                    const auto s = L::load(src + i + j);
                    L::store(dst + i + j, L::select(m.lanes<L>(s), L::load(dst + i + j), s));
                    for_each_bit(mask_from(clipped, j) & mask_order_low_bits<L::bytes>(),
                                 [&](unsigned bit) { map_pixel(src, dst, i + j + (bit ^ 7u), magic, palette); });
                }
            };
            if (!cover_row<Wide, Narrow, 1>(count, dst, kernel)) {
                scalar::index8_row_masked_highlighted(src, dst, count, magic, row_word, column_phase, palette,
                                                      mask_byte, mask_bit);
            } else {
                map_pattern_pixels(src, dst, count, magic, row_word, column_phase, palette);
            }
        }
    }

    // Every Index8 row loop by its flags, with the argument order of
    // scalar::Index8_Rows.
    template <bool Masked, bool Highlighted>
    static void rows(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                     std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette,
                     const std::uint8_t* mask_byte, std::uint32_t mask_bit) {
        if constexpr (Masked && Highlighted) {
            row_masked_highlighted(src, dst, count, magic, row_word, column_phase, palette, mask_byte, mask_bit);
        } else if constexpr (Masked) {
            row_masked(src, dst, count, magic, mask_byte, mask_bit);
        } else if constexpr (Highlighted) {
            row_highlighted(src, dst, count, magic, row_word, column_phase, palette);
        } else {
            row(src, dst, count, magic);
        }
    }

    // A copy, then the pattern pixels: cheaper than mapping in the vectors,
    // as nothing is selected.
    static void row_substitute(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::uint32_t row_word,
                               std::uint32_t column_phase, const std::uint8_t* palette) {
        if (count != 0) std::memcpy(dst, src, count);
        map_pattern_pixels(src, dst, count, -1, row_word, column_phase, palette);
    }
};

}  // namespace
}  // namespace tarnwick
