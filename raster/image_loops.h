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
#include "vexa/color.h"

namespace tarnwick {
namespace {

// Calls row(r, src, row_word, mask_byte) for each row r of `rows` in turn,
// with its first pixel, its pattern row word (0 unless Highlighted) and the
// mask byte of its pixel 0 (null unless Masked). Pointers move on only
// between rows, so none ever points past the last row's.
template <bool Masked, bool Highlighted, class Pixel, class Row>
void walk_rows(const Image_Rows<Pixel>& rows, const Row& row) {
    const auto* src = reinterpret_cast<const std::uint8_t*>(rows.src);
    const std::uint8_t* mask_byte = Masked ? rows.mask_byte : nullptr;
    std::uint32_t row_phase = rows.row_phase;
    for (std::size_t r = 0; r < rows.row_count; ++r) {
        if (r != 0) {
            src += rows.src_step;
            if constexpr (Masked) mask_byte += rows.mask_step;
            row_phase = (row_phase - 1) & 31u;
        }
        const std::uint32_t row_word = Highlighted ? rows.pattern_rows[row_phase] : 0u;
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
    template <bool Masked, bool Highlighted, class Pixel, class Row>
    static void write_rows(const Image_Rows<Pixel>& rows, const Row& row) {
        walk_rows<Masked, Highlighted>(
            rows, [&](std::size_t r, const Pixel* src, std::uint32_t row_word, const std::uint8_t* mask_byte) {
                Pixel* dst = reinterpret_cast<Pixel*>(rows.dst_rows[rows.y - static_cast<std::int64_t>(r)]) + rows.x;
                row(src, dst, row_word, mask_byte);
            });
    }

    template <bool Masked, bool Highlighted> [[gnu::flatten]] static void index8(const Image_Rows<std::uint8_t>& rows) {
        write_rows<Masked, Highlighted>(rows, [&rows](const std::uint8_t* src, std::uint8_t* dst,
                                                      std::uint32_t row_word, const std::uint8_t* mask_byte) {
            Index8::template rows<Masked, Highlighted>(src, dst, rows.pixel_count, rows.magic, row_word,
                                                       rows.column_phase, rows.palette, mask_byte, rows.mask_bit);
        });
    }

    template <bool Masked, bool Highlighted> [[gnu::flatten]] static void rgb32(const Image_Rows<VT_RGB32>& rows) {
        write_rows<Masked, Highlighted>(
            rows, [&rows](const VT_RGB32* src, VT_RGB32* dst, std::uint32_t row_word, const std::uint8_t* mask_byte) {
                Rgb32::template rows<Masked, Highlighted>(src, dst, rows.pixel_count, row_word, rows.column_phase,
                                                          mask_byte, rows.mask_bit);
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
