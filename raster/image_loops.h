#pragma once

// The walk over the rows of an image, written once: the image loops of every
// level run it inside that level's code (one call per image, the row loops
// inlined into it), and the forwarders run it over whole images. Files built
// for one instruction set include this; see simd_level_tables.h for why
// everything here has internal linkage.

#include <cstddef>
#include <cstdint>

#include "raster/image_rows.h"
#include "raster/level_tables.h"
#include "raster/row_prefetch.h"
#include "vexa/color.h"

namespace tarnwick {
namespace {

// Calls row(r, src, row_word, mask_byte) for each row r of `rows` in turn,
// with its first pixel, its pattern row word (0 unless Highlighted) and the
// mask byte of its pixel 0 (null unless Masked). Pointers move on only
// between rows, so none ever points past the last row's. What stays the
// same from row to row is read once: a store of a row may write any byte
// the compiler cannot tell apart from it, `rows` too, so what it reads
// through `rows` on one row it reads again on the next.
template <bool Masked, bool Highlighted, class Pixel, class Row>
void walk_rows(const Image_Rows<Pixel>& rows, const Row& row) {
    const auto* src = reinterpret_cast<const std::uint8_t*>(rows.src);
    const std::uint8_t* mask_byte = Masked ? rows.mask_byte : nullptr;
    const std::int64_t src_step = rows.src_step;
    const std::int64_t mask_step = rows.mask_step;
    const std::uint32_t* const pattern_rows = rows.pattern_rows;
    const std::size_t row_count = rows.row_count;
    std::uint32_t row_phase = rows.row_phase;
    for (std::size_t r = 0; r < row_count; ++r) {
        if (r != 0) {
            src += src_step;
            if constexpr (Masked) mask_byte += mask_step;
            row_phase = (row_phase - 1) & 31u;
        }
        const std::uint32_t row_word = Highlighted ? pattern_rows[row_phase] : 0u;
        row(r, reinterpret_cast<const Pixel*>(src), row_word, mask_byte);
    }
}

// The image loops of one level, over its row loops: Index8::rows<M, H> and
// Rgb32::rows<M, H> (row_loops.h). Each writes row r into the colour buffer row of device row
// y - r, found through the row table. Each is flattened: left to itself the
// compiler calls the row loop out of line on every row, rebuilding its
// kernels' constants on the stack and clearing the upper vector halves
// around each call, which on short rows costs as much as the pixels.
template <class Index8, class Rgb32> struct Image_Loops {
    // Read once per image, as in walk_rows. Short RGB32 rows have their
    // destination asked for ahead (Row_Prefetch): the first rows' before
    // the walk, then on each row the one rows_ahead below it, within the
    // walk's rows only.
    template <bool Masked, bool Highlighted, class Pixel, class Row>
    static void write_rows(const Image_Rows<Pixel>& rows, const Row& row) {
        std::uint8_t* const* const dst_rows = rows.dst_rows;
        const std::int64_t y = rows.y;
        const std::int64_t x_bytes = rows.x * std::int64_t{sizeof(Pixel)};
        const std::size_t row_count = rows.row_count;
        const auto destination = [&](std::size_t r) { return dst_rows[y - static_cast<std::int64_t>(r)] + x_bytes; };
        const Row_Prefetch<sizeof(Pixel)> prefetch(rows.pixel_count * sizeof(Pixel));
        constexpr std::size_t ahead = Row_Prefetch<sizeof(Pixel)>::rows_ahead;
        if (prefetch.active()) {
            for (std::size_t r = 0; r < ahead && r < row_count; ++r) prefetch.fetch(destination(r));
        }
        walk_rows<Masked, Highlighted>(
            rows, [&](std::size_t r, const Pixel* src, std::uint32_t row_word, const std::uint8_t* mask_byte) {
                if (prefetch.active() && r + ahead < row_count) prefetch.fetch(destination(r + ahead));
                row(src, reinterpret_cast<Pixel*>(destination(r)), row_word, mask_byte);
            });
    }

    template <bool Masked, bool Highlighted> [[gnu::flatten]] static void index8(const Image_Rows<std::uint8_t>& rows) {
        const std::size_t count = rows.pixel_count;
        const std::int32_t magic = rows.magic;
        const std::uint32_t column_phase = rows.column_phase;
        const std::uint8_t* const palette = rows.palette;
        const std::uint32_t mask_bit = rows.mask_bit;
        if constexpr (requires { Index8::template image_table<Highlighted>(palette); }) {
            // The table the row loops take once per image (Index8_Rows).
            const auto table = Index8::template image_table<Highlighted>(palette);
            write_rows<Masked, Highlighted>(rows, [&](const std::uint8_t* src, std::uint8_t* dst,
                                                      std::uint32_t row_word, const std::uint8_t* mask_byte) {
                Index8::template rows_with<Masked, Highlighted>(table, src, dst, count, magic, row_word, column_phase,
                                                                palette, mask_byte, mask_bit);
            });
        } else {
            write_rows<Masked, Highlighted>(rows, [&](const std::uint8_t* src, std::uint8_t* dst,
                                                      std::uint32_t row_word, const std::uint8_t* mask_byte) {
                Index8::template rows<Masked, Highlighted>(src, dst, count, magic, row_word, column_phase, palette,
                                                           mask_byte, mask_bit);
            });
        }
    }

    template <bool Masked, bool Highlighted> [[gnu::flatten]] static void rgb32(const Image_Rows<VT_RGB32>& rows) {
        const std::size_t count = rows.pixel_count;
        const std::uint32_t column_phase = rows.column_phase;
        const std::uint32_t mask_bit = rows.mask_bit;
        write_rows<Masked, Highlighted>(
            rows, [&](const VT_RGB32* src, VT_RGB32* dst, std::uint32_t row_word, const std::uint8_t* mask_byte) {
                Rgb32::template rows<Masked, Highlighted>(src, dst, count, row_word, column_phase, mask_byte, mask_bit);
            });
    }

    // The tables of a level: these image loops, and the row loops alone.
    static constexpr auto index8_images() {
        return flag_table<void(const Image_Rows<std::uint8_t>&)>([](auto masked, auto highlighted) {
            return &index8<decltype(masked)::value, decltype(highlighted)::value>;
        });
    }
    static constexpr auto rgb32_images() {
        return flag_table<void(const Image_Rows<VT_RGB32>&)>([](auto masked, auto highlighted) {
            return &rgb32<decltype(masked)::value, decltype(highlighted)::value>;
        });
    }
    static constexpr Row_Loops row_loops() {
        return {flag_table<Index8_Row_Loop>([](auto masked, auto highlighted) {
                    return &Index8::template rows<decltype(masked)::value, decltype(highlighted)::value>;
                }),
                flag_table<Rgb32_Row_Loop>([](auto masked, auto highlighted) {
                    return &Rgb32::template rows<decltype(masked)::value, decltype(highlighted)::value>;
                })};
    }
};

}  // namespace
}  // namespace tarnwick
