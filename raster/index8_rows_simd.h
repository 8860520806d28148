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
#include <type_traits>

#include "raster/lanes.h"
#include "raster/row_blocks.h"
#include "raster/scalar_pixel_loops.h"

namespace tarnwick {
namespace {

// The byte lanes whose index equals magic; none when magic lies outside
// 0..255, as an index is compared with it as a whole integer.
struct Magic_Index {
    explicit Magic_Index(std::int32_t magic)
        : value(static_cast<std::uint8_t>(magic)), in_range(magic >= 0 && magic <= 255 ? 0xFF : 0) {}

    template <class L> Mask<L> lanes(typename L::V s) const {
        if constexpr (L::has_opmasks) {
            return L::both(L::eq8(s, L::splat8(value)), static_cast<Mask<L>>(in_range != 0 ? ~Mask<L>{0} : 0));
        } else {
            return L::both(L::eq8(s, L::splat8(value)), L::splat8(in_range));
        }
    }

    std::uint8_t value;
    std::uint8_t in_range;
};

// The palette as the lookup of lanes L takes it: where L has a form of it
// held in registers (L::Table256), that, made once for the blocks of a
// kernel, so that the stores of a row, which might write the palette for
// all the compiler knows, do not make every block load it again; else its
// address.
template <class L> auto palette_lookup_table(const std::uint8_t* palette) {
    if constexpr (requires { typename L::Table256; }) {
        return L::table256(palette);
    } else {
        return palette;
    }
}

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

    // The block of 32 at src into dst, its pattern pixels as their palette
    // values.
    void substitute(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* palette) const {
        const auto v = values(src, palette);
        for (std::size_t k = 0; k < vectors; ++k)
            L::store(dst + k * L::bytes, mapped(k, v, L::load(src + k * L::bytes)));
    }

    // The highlighted rule over the block of 32 at src and dst.
    void write(const std::uint8_t* src, std::uint8_t* dst, const Magic_Index& m, const std::uint8_t* palette) const {
        const auto v = values(src, palette);
        for (std::size_t k = 0; k < vectors; ++k) {
            const std::size_t j = k * L::bytes;
            const auto s = L::load(src + j);
            L::store_unless(dst + j, m.lanes<L>(s), mapped(k, v, s));
        }
    }

private:
    std::size_t even_;
    std::size_t odd_;
    Mask<L> lanes_[vectors];
};

// The pattern lanes of each vector of a block of N pixels, for the blocks
// that start at one place in the pattern.
template <class L, std::size_t N> struct Pattern_Lanes {
    static constexpr std::size_t vectors = N / L::bytes;

    explicit Pattern_Lanes(Block_Bits<N> bits) {
        for (std::size_t k = 0; k < vectors; ++k) lanes[k] = L::byte_mask(bits >> (k * L::bytes));
    }

    Mask<L> lanes[vectors];
};

// Stand in for the pattern lanes and the palette table of a block where no
// vector looks them up.
struct No_Pattern_Lanes {
    explicit No_Pattern_Lanes(std::uint64_t) {}
};
struct No_Table {};

// The register form of lanes L's palette table where it has one and an
// image makes it once for its rows; else No_Table, and each row makes its
// own table.
template <class L> struct Held_Table { using type = No_Table; };
template <class L>
requires requires { typename L::Table256; }
struct Held_Table<L> {
    using type = typename L::Table256;
};

// The Index8 row loops of one level: rows<M, H> picks the rule by its flags
// (row_loops.h), and each rule is a function of its own over the block
// kernels of Row.
template <Lanes Wide, Lanes Narrow> struct Index8_Rows {
    // Whether palette values are looked up in the vector before its store;
    // without, they are put in after it, clipped pixels one by one in each
    // block and pattern pixels in a pass over the row.
    static constexpr bool look_up = Wide::has_lookup;

    // The palette in the registers of Wide's lookup, where it has such a
    // form (Held_Table), made once for all the rows of an image
    // (image_table): made by each row, it is loaded again on each, which on
    // rows of a few hundred pixels costs a good part of their time
    // (bench/README.md). Lookups from the palette's address take it from
    // there as before, and the rules that look nothing up take No_Table.
    template <bool Highlighted> static auto image_table(const std::uint8_t* palette) {
        using Held = typename Held_Table<Wide>::type;
        if constexpr (Highlighted && !std::is_same_v<Held, No_Table>) {
            return Held(palette_lookup_table<Wide>(palette));
        } else {
            return No_Table{};
        }
    }

    // One row's arguments with the image's table, and the kernels of its
    // blocks of pixels, each made for the blocks that start at one place (in
    // the pattern, and against the mask bytes) and called with a block's
    // start.
    template <class Image_Table> struct Row_Of {
        const std::uint8_t* src;
        std::uint8_t* dst;
        std::int32_t magic;
        std::uint32_t row_word;
        std::uint32_t column_phase;
        const std::uint8_t* palette;
        const std::uint8_t* mask_byte;
        std::uint32_t mask_bit;
        [[no_unique_address]] Image_Table table;

        // Every vector loaded, selected and stored: magic pixels (and,
        // masked without highlight, clipped ones) keep the destination, the
        // others take the source or, looked up, their palette value where
        // they are pattern pixels or clipped in highlighted drawing.
        template <bool Masked, bool Highlighted, class B> struct Select_Block {
            using L = typename B::Lanes;
            static constexpr bool mapped = Highlighted && look_up;
            using Pattern = std::conditional_t<mapped, Pattern_Lanes<L, B::pixels>, No_Pattern_Lanes>;
            using Table = std::conditional_t<mapped, decltype(palette_lookup_table<L>(nullptr)), No_Table>;

            void operator()(std::size_t i) const {
                Block_Bits<B::pixels> clipped = 0;
                if constexpr (Masked) clipped = mask_bits<B::pixels>(mask_byte, mask_bit + i, on_byte);
                with_mask_bits(i, clipped);
            }

            void with_mask_bits(std::size_t i, [[maybe_unused]] Block_Bits<B::pixels> clipped) const {
                for (std::size_t k = 0; k < B::pixels / L::bytes; ++k) {
                    const std::size_t j = k * L::bytes;
                    const auto s = L::load(src + i + j);
                    auto kept = m.template lanes<L>(s);
                    auto value = s;
                    if constexpr (Masked && !Highlighted)
                        kept = L::either(kept, L::byte_mask_msb(mask_from(clipped, j)));
                    if constexpr (mapped) {
                        auto through_palette = pattern.lanes[k];
                        if constexpr (Masked)
                            through_palette = L::either(through_palette, L::byte_mask_msb(mask_from(clipped, j)));
                        value = L::select(through_palette, L::lookup256(s, table), s);
                    }
                    L::store_unless(dst + i + j, kept, value);
                    if constexpr (Masked && Highlighted && !look_up) {
                        for_each_bit(mask_from(clipped, j) & mask_order_low_bits<L::bytes>(),
                                     [&](unsigned bit) { map_pixel(src, dst, i + j + (bit ^ 7u), magic, palette); });
                    }
                }
            }

            const std::uint8_t* src;
            std::uint8_t* dst;
            Magic_Index m;
            std::int32_t magic;
            const std::uint8_t* palette;
            Pattern pattern;
            const std::uint8_t* mask_byte;
            std::uint32_t mask_bit;
            bool on_byte;
            Table table;
        };

        // A block of 32 through Pattern_Pair, with the highlighted rule.
        template <class L> struct Pair_Block {
            void operator()(std::size_t i) const { pair.write(src + i, dst + i, m, palette); }

            const std::uint8_t* src;
            std::uint8_t* dst;
            Magic_Index m;
            const std::uint8_t* palette;
            Pattern_Pair<L> pair;
        };

        // A masked highlighted block of 32: without a clipped pixel it follows
        // the highlighted rule, as cheaply as an unmasked one; only the
        // others are looked up whole.
        template <class B> struct Split_Block {
            void operator()(std::size_t i) const {
                const std::uint32_t clipped = mask_bits<32>(whole.mask_byte, whole.mask_bit + i, whole.on_byte);
                if (clipped == 0) {
                    pair(i);
                } else {
                    whole.with_mask_bits(i, clipped);
                }
            }

            Pair_Block<typename B::Lanes> pair;
            Select_Block<true, true, B> whole;
        };

        template <bool Masked, bool Highlighted, class B>
        Select_Block<Masked, Highlighted, B> select(std::size_t start) const {
            using Kernel = Select_Block<Masked, Highlighted, B>;
            using Pattern = typename Kernel::Pattern;
            const Block_Bits<B::pixels> bits =
                Kernel::mapped ? pattern_bits<B::pixels>(row_word, column_phase, start) : 0;
            typename Kernel::Table block_table{};
            if constexpr (Kernel::mapped) {
                // The same table where the image's is the one these lanes
                // look up from.
                if constexpr (std::is_same_v<typename Kernel::Table, Image_Table>) {
                    block_table = table;
                } else {
                    block_table = palette_lookup_table<typename B::Lanes>(palette);
                }
            }
            return {src,       dst,      Magic_Index(magic),  magic,      palette, Pattern(bits),
                    mask_byte, mask_bit, on_mask_byte(start), block_table};
        }
        template <class B> Pair_Block<typename B::Lanes> pair(std::size_t start) const {
            return {src, dst, Magic_Index(magic), palette,
                    Pattern_Pair<typename B::Lanes>(pattern_bits<32>(row_word, column_phase, start))};
        }
        template <class B> Split_Block<B> split(std::size_t start) const {
            return {pair<B>(start), select<true, true, B>(start)};
        }

        // With 32-byte vectors or wider the blocks made for one place (a
        // multiple of 32 pixels apart) all start on a mask byte or all off
        // it, so this is tested once for them and their mask bytes load as
        // they are. (With 16-byte vectors that measured slower than testing
        // each block.)
        bool on_mask_byte(std::size_t start) const { return Wide::bytes >= 32 && (mask_bit + start) % 8 == 0; }
    };
    using Row = Row_Of<No_Table>;

    template <bool Masked, bool Highlighted>
    static void rows(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                     std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette,
                     const std::uint8_t* mask_byte, std::uint32_t mask_bit) {
        rows_with<Masked, Highlighted>(image_table<Highlighted>(palette), src, dst, count, magic, row_word,
                                       column_phase, palette, mask_byte, mask_bit);
    }

    // As rows, with the image's table (image_table).
    template <bool Masked, bool Highlighted, class Image_Table>
    static void rows_with(const Image_Table& table, const std::uint8_t* src, std::uint8_t* dst, std::size_t count,
                          std::int32_t magic, std::uint32_t row_word, std::uint32_t column_phase,
                          const std::uint8_t* palette, const std::uint8_t* mask_byte, std::uint32_t mask_bit) {
        const Row_Of<Image_Table> row{src, dst, magic, row_word, column_phase, palette, mask_byte, mask_bit, table};
        bool covered;
        if constexpr (Highlighted) {
            covered = highlighted<Masked>(row, count);
        } else if constexpr (Masked) {
            covered = masked(row, count);
        } else {
            covered = plain(row, count);
        }
        if (!covered) {
            scalar::Index8_Row_Rule::rows<Masked, Highlighted>(src, dst, count, magic, row_word, column_phase, palette,
                                                               mask_byte, mask_bit);
        } else if constexpr (Highlighted && !look_up) {
            map_pattern_pixels(src, dst, count, magic, row_word, column_phase, palette);
        }
    }

    // Each rule answers false, having written nothing, for a row shorter than
    // a Narrow vector, which the scalar loop takes.

    // Indices other than magic are stored. Nothing depends on the place in
    // the pattern: each block makes its kernel, and a row of 32 (a sprite's)
    // is one block.
    static bool plain(const Row& row, std::size_t count) {
        return cover_row<Wide, Narrow, 1>(
            count, row.dst, [&]<class B>(B, std::size_t i) { row.template select<false, false, B>(i)(i); });
    }

    // As plain, pixels under a set mask bit left alone.
    static bool masked(const Row& row, std::size_t count) {
        return cover_row_by_phase<Wide, Narrow, 1>(
            count, row.dst, [&]<class B>(B, std::size_t start) { return row.template select<true, false, B>(start); });
    }

    // As plain, pattern pixels stored as their palette values, and masked
    // pixels under a set mask bit too: blocks of 32 by Pattern_Pair where the
    // row word lets it place the pattern pixels (masked, those blocks without
    // a clipped pixel).
    // Where the lookup is cheap, every vector is looked up whole: that costs
    // fewer instructions than a pair's four byte loads, and a row has no
    // places to work out and, masked, no blocks to tell apart.
    template <bool Masked, class Image_Table>
    static bool highlighted(const Row_Of<Image_Table>& row, std::size_t count) {
        if constexpr (look_up && !Wide::cheap_lookup) {
            if (Pattern_Pair<Wide>::fits(row.row_word)) {
                return cover_row_by_phase<Wide, Narrow, 1>(count, row.dst, [&]<class B>(B, std::size_t start) {
                    if constexpr (B::pixels != 32) {
                        return row.template select<Masked, true, B>(start);
                    } else if constexpr (Masked) {
                        return row.template split<B>(start);
                    } else {
                        return row.template pair<B>(start);
                    }
                });
            }
        }
        return cover_row_by_phase<Wide, Narrow, 1>(
            count, row.dst, [&]<class B>(B, std::size_t start) { return row.template select<Masked, true, B>(start); });
    }

    // Rows of 32 or more whose pattern pixels Pattern_Pair can place are
    // copied with those pixels put in before each store. Others are copied,
    // then have their pattern pixels rewritten one by one, which costs each
    // of them a store-forwarded read of the copy.
    [[gnu::flatten]] static void row_substitute(const std::uint8_t* src, std::uint8_t* dst, std::size_t count,
                                                std::uint32_t row_word, std::uint32_t column_phase,
                                                const std::uint8_t* palette) {
        if constexpr (Wide::has_lookup) {
            if (count >= 32 && Pattern_Pair<Wide>::fits(row_word)) {
                cover_row_by_phase<Wide, Narrow, 1>(count, dst, [&]<class B>(B, std::size_t start) {
                    using L = typename B::Lanes;
                    const std::uint32_t bits = pattern_bits<B::pixels>(row_word, column_phase, start);
                    if constexpr (B::pixels == 32) {
                        return [src, dst, palette, columns = Pattern_Pair<L>(bits)](std::size_t i) {
                            columns.substitute(src + i, dst + i, palette);
                        };
                    } else {
                        // Only rows shorter than 32 take smaller blocks.
                        return [src, dst, palette, bits](std::size_t i) {
                            for (std::size_t x = 0; x < B::pixels; ++x)
                                dst[i + x] = (bits >> x & 1u) != 0 ? palette[src[i + x]] : src[i + x];
                        };
                    }
                });
                return;
            }
        }
        if (count != 0) std::memcpy(dst, src, count);
        map_pattern_pixels(src, dst, count, -1, row_word, column_phase, palette);
    }
};

}  // namespace
}  // namespace tarnwick
