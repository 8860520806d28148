#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "mask/mask_layout.h"
#include "raster/highlight_pattern.h"
#include "raster/image_requests.h"
#include "raster/image_rows.h"
#include "raster/pixel_loops.h"

namespace tarnwick {
namespace {

// The part of the image that lands inside the colour buffer (and, with a
// mask, inside the mask raster), positioned in an Image_Rows and handed
// whole to the selected level's image loop of its rule, or in bands of rows
// when it is large enough to be split.
template <class Pixel> void write_visible(const Write_Request<Pixel>& request) noexcept {
    const Host_Image<Pixel>& image = request.image;
    const VT_Image* mask = request.mask;
    std::int64_t columns = pixel_columns(*request.buffer, sizeof(Pixel));
    std::int64_t buffer_rows = request.buffer->height;
    if (mask) {
        columns = std::min<std::int64_t>(columns, mask->width);
        buffer_rows = std::min<std::int64_t>(buffer_rows, mask->height);
    }
    const Visible_Part part = visible_part(image.start, image.end, columns, buffer_rows);
    if (part.row_count == 0) return;

    Image_Rows<Pixel> rows;
    rows.src = source_row(image.pixels, part.first_row, image.row_step) + part.first_pixel;
    rows.src_step = image.row_step;
    rows.dst_rows = request.buffer->rows;
    rows.y = image.start.y - part.first_row;
    rows.x = image.start.x + part.first_pixel;
    rows.row_count = static_cast<std::size_t>(part.row_count);
    rows.pixel_count = static_cast<std::size_t>(part.pixel_count);
    if (request.highlighted) {
        rows.pattern_rows = Highlight_Pattern.data();
        rows.row_phase = row_phase_at(request.pattern_origin, part.first_row);
        rows.column_phase = column_phase_at(request.pattern_origin.x, part.first_pixel);
    }
    if (mask) {
        // The first row's mask row is found through the raster's rows, every
        // later one by the row step, as if the rows above had been walked.
        const Mask_Bit_Cursor first = row_cursor(*mask, static_cast<std::int32_t>(rows.y)).advanced(rows.x);
        rows.mask_byte = first.byte;
        rows.mask_bit = static_cast<std::uint32_t>(first.bit);
        rows.mask_step = row_bits(*mask) / 8;
    }
    rows.magic = request.magic;
    rows.palette = request.palette;

    const Pixel_Loops& loops = pixel_loops();
    const auto image_loop = [&] {
        if constexpr (std::is_same_v<Pixel, std::uint8_t>)
            return loops.index8_image[mask != nullptr][request.highlighted];
        else
            return loops.rgb32_image[mask != nullptr][request.highlighted];
    }();
    draw_rows_in_bands(request.bands, 0, part.row_count, part.pixel_count * std::int64_t{sizeof(Pixel)},
                       [&](std::int64_t first, std::int64_t count) {
                           image_loop(rows.band(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
                       });
}

}  // namespace

void write_image(const Write_Request<std::uint8_t>& request) noexcept { write_visible(request); }
void write_image(const Write_Request<VT_RGB32>& request) noexcept { write_visible(request); }

}  // namespace tarnwick
