#pragma once

#include <cstddef>
#include <cstdint>

#include "module/renderer.h"
#include "module/worker_pool.h"

namespace tarnwick {

// Images with fewer visible pixels are drawn on the calling thread alone:
// below it, waking the workers costs more than they save.
inline constexpr std::int64_t Band_Threshold_Pixels = 512 * 1024;

// Into how many bands a writer splits `row_count` rows of `pixels_per_row`
// visible pixels when it may use `threads` threads: 1 (no split) below
// `threshold_pixels` visible pixels or with one thread, otherwise a few
// bands per thread, so that a thread held up by other work delays the image
// by a small band only; never more bands than rows.
std::size_t row_band_count(std::int64_t row_count, std::int64_t pixels_per_row, int threads,
                           std::int64_t threshold_pixels) noexcept;

// Band `band` of `bands` over rows [first_row, first_row + row_count):
// consecutive, disjoint, together the whole range, in sizes that differ by
// one row at most.
struct Row_Band {
    std::int64_t first_row;
    std::int64_t row_count;
};
Row_Band row_band(std::int64_t first_row, std::int64_t row_count, std::size_t bands, std::size_t band) noexcept;

// Draws rows [first_row, first_row + row_count) of an image by calling
// draw_rows(first, count) for bands of them: on the calling thread alone for
// small images, otherwise on the renderer's workers and the calling thread,
// returning when every band is drawn. draw_rows must draw its rows as the
// whole walk would have drawn them (source, destination, mask cursor and
// pattern phases of row `first` as the walk has them there) and touch
// nothing another band touches, so the pixels are the same for any split.
template <class Draw_Rows> void draw_rows_in_bands(CTarnwick& renderer, std::int64_t first_row, std::int64_t row_count,
                                                   std::int64_t pixels_per_row, const Draw_Rows& draw_rows) noexcept {
    const std::size_t bands =
        row_band_count(row_count, pixels_per_row, renderer.band_threads, renderer.band_threshold_pixels);
    Worker_Pool* const workers = bands > 1 ? renderer.band_workers() : nullptr;
    if (!workers) {
        draw_rows(first_row, row_count);
        return;
    }
    struct Image {
        const Draw_Rows* draw_rows;
        std::int64_t first_row;
        std::int64_t row_count;
        std::size_t bands;
    } image{&draw_rows, first_row, row_count, bands};
    workers->run(
        bands,
        [](void* context, std::size_t band) noexcept {
            const Image& image = *static_cast<const Image*>(context);
            const Row_Band rows = row_band(image.first_row, image.row_count, image.bands, band);
            (*image.draw_rows)(rows.first_row, rows.row_count);
        },
        &image);
}

}  // namespace tarnwick
