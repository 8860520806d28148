#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster/highlight_pattern.h"
#include "vexa/geometry.h"
#include "vexa/image.h"

namespace tarnwick {

// The part of an image rectangle that lands inside a target of `columns` x
// `rows` pixels: image rows first_row .. first_row + row_count - 1 (row k is
// device row start.y - k) and, in each, pixels first_pixel ..
// first_pixel + pixel_count - 1 (pixel i is device column start.x + i).
// Empty rectangles and rectangles wholly outside give no rows.
struct Visible_Part {
    std::int64_t first_row = 0;
    std::int64_t row_count = 0;
    std::int64_t first_pixel = 0;
    std::int64_t pixel_count = 0;
};

inline Visible_Part visible_part(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int64_t columns,
                                 std::int64_t rows) noexcept {
    const std::int64_t width = std::int64_t{end.x} - start.x + 1;
    const std::int64_t height = std::int64_t{start.y} - end.y + 1;
    const std::int64_t i_begin = std::max<std::int64_t>(0, -std::int64_t{start.x});
    const std::int64_t i_end = std::min<std::int64_t>(width, columns - start.x);
    const std::int64_t k_begin = std::max<std::int64_t>(0, std::int64_t{start.y} - (rows - 1));
    const std::int64_t k_end = std::min<std::int64_t>(height, std::int64_t{start.y} + 1);
    if (i_end <= i_begin || k_end <= k_begin) return {};
    return {k_begin, k_end - k_begin, i_begin, i_end - i_begin};
}

// How many whole pixels of `pixel_bytes` bytes a row of `image` holds, so a
// buffer of another depth than the writer's is never written past its rows.
inline std::int64_t pixel_columns(const VT_Image& image, std::int64_t pixel_bytes) noexcept {
    const std::int64_t row_capacity = std::int64_t{image.width} * image.bits_per_pixel / (8 * pixel_bytes);
    return std::min<std::int64_t>(image.width, row_capacity);
}

// The first byte of image row k.
template <class Pixel> const Pixel* source_row(const Pixel* pixels, std::int64_t k, std::int32_t row_step) noexcept {
    return reinterpret_cast<const Pixel*>(reinterpret_cast<const std::uint8_t*>(pixels) + k * row_step);
}

// Pattern row phase of image row k and writer column phase of pixel i, from
// the pattern origin: those of device row origin.y - k and device column
// first_column + i.
inline std::uint32_t row_phase_at(const VT_DCI_Point& origin, std::int64_t k) noexcept {
    return pattern_row_phase(std::int64_t{origin.y} - k);
}
inline std::uint32_t column_phase_at(std::int32_t first_column, std::int64_t i) noexcept {
    return writer_column_phase(std::int64_t{first_column} + i);
}

// The rows of an image that one walk visits, each described by where the
// first of them starts: row r (0 <= r < row_count) has pixel_count pixels at
// src + r * src_step bytes and lands on device row y - r, its pixel 0 at
// device column x. Writers hand the visible part to a level's image loop in
// one of these; forwarders walk whole images with it.
template <class Pixel> struct Image_Rows {
    const Pixel* src = nullptr;
    std::int64_t src_step = 0;  // bytes, signed
    // The colour buffer's row table, indexed by device row; null when
    // forwarding.
    std::uint8_t* const* dst_rows = nullptr;
    std::int64_t y = 0;
    std::int64_t x = 0;
    std::size_t row_count = 0;
    std::size_t pixel_count = 0;

    // Highlighted walks: the pattern's row words by row phase
    // (Highlight_Pattern), the row phase of row 0, one lower on each row
    // after it (0 followed by 31), and the column phase of pixel 0 of every
    // row.
    const std::uint32_t* pattern_rows = nullptr;
    std::uint32_t row_phase = 0;
    std::uint32_t column_phase = 0;

    // Masked walks: the mask bit of pixel 0 of row 0, as a Mask_Bit_Cursor
    // holds it. Mask rows lie a whole number of bytes apart, mask_step, so
    // pixel 0 of every row has the same bit index.
    const std::uint8_t* mask_byte = nullptr;
    std::uint32_t mask_bit = 0;
    std::int64_t mask_step = 0;

    // Index8 rules: the magic index (an int, so values outside 0..255 match
    // nothing) and the highlight palette.
    std::int32_t magic = -1;
    const std::uint8_t* palette = nullptr;

    // Rows first .. first + count - 1 of these as a walk of their own, placed
    // where the whole walk would reach them, so that separate parts of one
    // image can be walked apart. first + count <= row_count.
    Image_Rows band(std::size_t first, std::size_t count) const noexcept {
        Image_Rows part = *this;
        part.row_count = count;
        if (count == 0) return part;
        const auto k = static_cast<std::int64_t>(first);
        part.src = reinterpret_cast<const Pixel*>(reinterpret_cast<const std::uint8_t*>(src) + k * src_step);
        part.y = y - k;
        part.row_phase = (row_phase - static_cast<std::uint32_t>(first)) & 31u;
        if (mask_byte) part.mask_byte = mask_byte + k * mask_step;
        return part;
    }
};

}  // namespace tarnwick
