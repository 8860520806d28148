/*
 * Draws 8-bit images into the colour buffer through the clip mask, plain or highlighted. Both
 * methods take the mask at the head of the cache, narrow the image to its visible part, and split
 * those rows into bands. Within a band each row goes to a pixel loop together with a cursor on the
 * row's mask bits. The mask for the current clip must therefore be at the head before either
 * method is called, as fetch_mask leaves it.
 */
#include "mask/masked_rows.h"
#include "module/renderer.h"
#include "raster/pixel_loops.h"
#include "raster/row_bands.h"

using tarnwick::Visible_Part;

void CTarnwick::write_index8_masked(const VT_Rendition*, const VT_DCI_Point* start, const VT_DCI_Point* end,
                                    std::int32_t row_step, const std::uint8_t* pixels) {
    const std::int32_t magic = magic_color;
    const VT_Shared_Image buffer = color_buffer;
    const Frame_Buffer_Mask* mask = mask_cache ? mask_cache->head : nullptr;
    // Without a mask nothing is drawn: never the image outside its clip.
    if (!buffer || !mask) return;
    // The 1 is the size of a pixel in bytes, here and in the band's row size below.
    const Visible_Part part =
        tarnwick::masked_visible_part(*start, *end, tarnwick::pixel_columns(*buffer, 1), buffer->height, *mask);
    const auto row_loop = tarnwick::pixel_loops().index8_row_masked;
    // The buffer column of the first visible pixel: with start x at -5 and 5 pixels skipped, it is
    // column 0.
    const std::int64_t first_column = start->x + part.first_pixel;
    tarnwick::draw_rows_in_bands(
        *this, part.first_row, part.row_count, part.pixel_count * 1, [&](std::int64_t first, std::int64_t count) {
            tarnwick::for_each_masked_row(
                *mask, part, *start, first, count, [&](std::int64_t k, std::int64_t y, Mask_Bit_Cursor bits) {
                    // k counts rows of the source image and y rows of the buffer. The source
                    // pointer skips first_pixel so that both pointers and the mask cursor begin at
                    // the same pixel.
                    row_loop(tarnwick::source_row(pixels, k, row_step) + part.first_pixel,
                             buffer->rows[y] + first_column, static_cast<std::size_t>(part.pixel_count), magic,
                             bits.byte, static_cast<std::uint32_t>(bits.bit));
                });
        });
}

// Differs from the plain writer in the row loop and its pattern arguments; pattern_origin must not
// be null.
void CTarnwick::write_index8_masked_highlighted(const VT_Rendition*, const VT_DCI_Point* start, const VT_DCI_Point* end,
                                                std::int32_t row_step, const std::uint8_t* pixels,
                                                const VT_DCI_Point* pattern_origin) {
    const std::int32_t magic = magic_color;
    const VT_Shared_Image buffer = color_buffer;
    const Frame_Buffer_Mask* mask = mask_cache ? mask_cache->head : nullptr;
    if (!buffer || !mask) return;
    const Visible_Part part =
        tarnwick::masked_visible_part(*start, *end, tarnwick::pixel_columns(*buffer, 1), buffer->height, *mask);
    const auto row_loop = tarnwick::pixel_loops().index8_row_masked_highlighted;
    const std::int64_t first_column = start->x + part.first_pixel;
    // Each row starts at the same first pixel, so the column phase is worked out once, while the
    // pattern's row word depends on k and is fetched per row.
    const std::uint32_t column_phase = tarnwick::column_phase_at(pattern_origin->x, part.first_pixel);
    tarnwick::draw_rows_in_bands(
        *this, part.first_row, part.row_count, part.pixel_count * 1, [&](std::int64_t first, std::int64_t count) {
            tarnwick::for_each_masked_row(
                *mask, part, *start, first, count, [&](std::int64_t k, std::int64_t y, Mask_Bit_Cursor bits) {
                    row_loop(tarnwick::source_row(pixels, k, row_step) + part.first_pixel,
                             buffer->rows[y] + first_column, static_cast<std::size_t>(part.pixel_count), magic,
                             tarnwick::row_word_at(*pattern_origin, k), column_phase, highlight_palette, bits.byte,
                             static_cast<std::uint32_t>(bits.bit));
                });
        });
}
