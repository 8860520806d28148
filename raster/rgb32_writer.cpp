/*
 * Draws RGB32 images into the colour buffer, or does nothing when there is none. Both methods hand
 * over to a masked counterpart when a mask is selected for the clip contours; otherwise they cut
 * the image to its visible part and run one row loop over it in bands of rows.
 */
#include "module/renderer.h"
#include "raster/pixel_loops.h"
#include "raster/row_bands.h"
#include "raster/visible_part.h"

using tarnwick::Visible_Part;

namespace {

// Does no bounds check: y must be a row of the buffer, which callers ensure by passing only rows
// of the visible part.
VT_RGB32* buffer_row(const VT_Image& buffer, std::int64_t y) noexcept {
    return reinterpret_cast<VT_RGB32*>(buffer.rows[y]);
}

}  // namespace

void CTarnwick::write_rgb32(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                            std::int32_t row_step, const VT_RGB32* pixels) {
    const VT_Shared_Image buffer = color_buffer;  // held for the whole call
    if (!buffer) return;
    if (select_mask(rendition->clip_contours)) {
        write_rgb32_masked(rendition, start, end, row_step, pixels);
        return;
    }
    const Visible_Part part = tarnwick::visible_part(*start, *end, tarnwick::pixel_columns(*buffer, 4), buffer->height);
    const auto row_loop = tarnwick::pixel_loops().rgb32_row_blend;
    // The buffer column of the first visible pixel: an image at x -5 whose first visible pixel is
    // 5 starts at column 0.
    const std::int64_t first_column = start->x + part.first_pixel;
    tarnwick::draw_rows_in_bands(
        *this, part.first_row, part.row_count, part.pixel_count * 4, [&](std::int64_t first, std::int64_t count) {
            // Source and destination rows are both worked out from k alone, so a band needs
            // nothing from the bands before it. Image row 0 lies at start->y and later rows at
            // smaller y.
            for (std::int64_t k = first; k < first + count; ++k) {
                row_loop(tarnwick::source_row(pixels, k, row_step) + part.first_pixel,
                         buffer_row(*buffer, start->y - k) + first_column, static_cast<std::size_t>(part.pixel_count));
            }
        });
}

void CTarnwick::write_rgb32_highlighted(const VT_Rendition* rendition, const VT_DCI_Point* start,
                                        const VT_DCI_Point* end, std::int32_t row_step, const VT_RGB32* pixels,
                                        const VT_DCI_Point* pattern_origin) {
    // This copy keeps the buffer alive until the call returns, as the row loops write through
    // pointers into it.
    const VT_Shared_Image buffer = color_buffer;
    if (!buffer) return;
    if (select_mask(rendition->clip_contours)) {
        write_rgb32_masked_highlighted(rendition, start, end, row_step, pixels, start);
        return;
    }
    const Visible_Part part = tarnwick::visible_part(*start, *end, tarnwick::pixel_columns(*buffer, 4), buffer->height);
    const auto row_loop = tarnwick::pixel_loops().rgb32_row_highlighted;
    const std::int64_t first_column = start->x + part.first_pixel;
    // Counts the pixels cut off on the left, so clipping doesn't shift the pattern. It is the same
    // for every row and made once, while the row word changes with k.
    const std::uint32_t column_phase = tarnwick::column_phase_at(pattern_origin->x, part.first_pixel);
    tarnwick::draw_rows_in_bands(
        *this, part.first_row, part.row_count, part.pixel_count * 4, [&](std::int64_t first, std::int64_t count) {
            for (std::int64_t k = first; k < first + count; ++k) {
                row_loop(tarnwick::source_row(pixels, k, row_step) + part.first_pixel,
                         buffer_row(*buffer, start->y - k) + first_column, static_cast<std::size_t>(part.pixel_count),
                         tarnwick::row_word_at(*pattern_origin, k), column_phase);
            }
        });
}
