#pragma once

#include <algorithm>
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

// Pattern row word of image row k and writer column phase of pixel i, from
// the pattern origin: those of device row origin.y - k and device column
// first_column + i.
inline std::uint32_t row_word_at(const VT_DCI_Point& origin, std::int64_t k) noexcept {
    return pattern_row_word(std::int64_t{origin.y} - k);
}
inline std::uint32_t column_phase_at(std::int32_t first_column, std::int64_t i) noexcept {
    return writer_column_phase(std::int64_t{first_column} + i);
}

}  // namespace tarnwick
