#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "mask/mask_bit_cursor.h"
#include "module/renderer.h"
#include "raster/highlight_pattern.h"
#include "raster/image_rows.h"
#include "raster/pixel_loops.h"
#include "raster/row_bands.h"

// The one walk of the eight colour-buffer writers. Each writer member is a
// call of write_unmasked or write_masked with its pixel kind and whether it
// highlights; the row loop of its rule is chosen from those.

namespace tarnwick {

// The part of the image that lands inside the colour buffer (and, with a
// mask, inside the mask raster), handed whole to the selected level's image
// loop, or in bands of rows when it is large enough to be drawn on the
// renderer's workers. pattern_origin is read only when Highlighted.
template <bool Highlighted, class Pixel> void write_visible(CTarnwick& self, const VT_Image& buffer,
                                                            const Frame_Buffer_Mask* mask, const VT_DCI_Point& start,
                                                            const VT_DCI_Point& end, std::int32_t row_step,
                                                            const Pixel* pixels, const VT_DCI_Point* pattern_origin) {
    std::int64_t columns = pixel_columns(buffer, sizeof(Pixel));
    std::int64_t buffer_rows = buffer.height;
    if (mask) {
        // A mask without a raster covers nothing.
        if (!mask->image) return;
        columns = std::min<std::int64_t>(columns, mask->image->width);
        buffer_rows = std::min<std::int64_t>(buffer_rows, mask->image->height);
    }
    const Visible_Part part = visible_part(start, end, columns, buffer_rows);
    if (part.row_count == 0) return;

    Image_Rows<Pixel> rows;
    rows.src = source_row(pixels, part.first_row, row_step) + part.first_pixel;
    rows.src_step = row_step;
    rows.dst_rows = buffer.rows;
    rows.y = start.y - part.first_row;
    rows.x = start.x + part.first_pixel;
    rows.row_count = static_cast<std::size_t>(part.row_count);
    rows.pixel_count = static_cast<std::size_t>(part.pixel_count);
    if constexpr (Highlighted) {
        rows.pattern_rows = Highlight_Pattern.data();
        rows.row_phase = row_phase_at(*pattern_origin, part.first_row);
        rows.column_phase = column_phase_at(pattern_origin->x, part.first_pixel);
    }
    if (mask) {
        // The first row's mask row is found through the raster's rows, every
        // later one by the row step, as if the rows above had been walked.
        const Mask_Bit_Cursor first = row_cursor(*mask, static_cast<std::int32_t>(rows.y)).advanced(rows.x);
        rows.mask_byte = first.byte;
        rows.mask_bit = static_cast<std::uint32_t>(first.bit);
        rows.mask_step = row_bits(*mask) / 8;
    }

    if constexpr (std::is_same_v<Pixel, std::uint8_t>) {
        rows.magic = self.magic_color;
        rows.palette = self.highlight_palette;
    }
    const Pixel_Loops& loops = pixel_loops();
    const auto image_loop = [&] {
        if constexpr (std::is_same_v<Pixel, std::uint8_t>)
            return loops.index8_image[mask != nullptr][Highlighted];
        else
            return loops.rgb32_image[mask != nullptr][Highlighted];
    }();
    draw_rows_in_bands(self, 0, part.row_count, part.pixel_count * std::int64_t{sizeof(Pixel)},
                       [&](std::int64_t first, std::int64_t count) {
                           image_loop(rows.band(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
                       });
}

// The unmasked writers: the colour buffer held for the whole call, and an
// image for which select_mask finds a clip mask handed to masked_twin().
template <bool Highlighted, class Pixel, class Masked_Twin>
void write_unmasked(CTarnwick& self, const VT_Rendition& rendition, const VT_DCI_Point& start, const VT_DCI_Point& end,
                    std::int32_t row_step, const Pixel* pixels, const VT_DCI_Point* pattern_origin,
                    const Masked_Twin& masked_twin) {
    const VT_Shared_Image buffer = self.color_buffer;
    if (!buffer) return;
    if (self.select_mask(rendition.clip_contours)) {
        masked_twin();
        return;
    }
    write_visible<Highlighted>(self, *buffer, nullptr, start, end, row_step, pixels, pattern_origin);
}

// The masked writers, through the mask at the head of the cache. Without a
// mask nothing is drawn: never the image outside its clip.
template <bool Highlighted, class Pixel> void write_masked(CTarnwick& self, const VT_DCI_Point& start,
                                                           const VT_DCI_Point& end, std::int32_t row_step,
                                                           const Pixel* pixels, const VT_DCI_Point* pattern_origin) {
    const VT_Shared_Image buffer = self.color_buffer;
    const Frame_Buffer_Mask* mask = self.mask_cache ? self.mask_cache->head : nullptr;
    if (!buffer || !mask) return;
    write_visible<Highlighted>(self, *buffer, mask, start, end, row_step, pixels, pattern_origin);
}

}  // namespace tarnwick
