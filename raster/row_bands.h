#pragma once

#include <cstddef>
#include <cstdint>

#include "module/renderer.h"
#include "module/worker_pool.h"

namespace tarnwick {

// Images that write fewer colour-buffer bytes are drawn on the calling
// thread alone, where waking the workers costs about what they save. From
// the thread benchmarks: RGB32 images gain from 2 to 4 MiB (724 x 724 to
// 1024 x 1024) on; Index8 ones, whose loops cost less per byte, break even
// between 4 and 8 MiB and gain clearly once source and buffer outgrow the
// caches (16 MiB).
inline constexpr std::int64_t Band_Threshold_Bytes = std::int64_t{4} << 20;

// Into how many bands a writer splits `row_count` rows of `row_bytes`
// colour-buffer bytes each when it may use `threads` threads: 1 (no split)
// below `threshold_bytes` bytes in all or with one thread, otherwise a few
// bands per thread, so that a thread held up by other work delays the image
// by a small band only; never more bands than rows.
std::size_t row_band_count(std::int64_t row_count, std::int64_t row_bytes, int threads,
                           std::int64_t threshold_bytes) noexcept;

// Band `band` of `bands` over rows [first_row, first_row + row_count):
// consecutive, disjoint, together the whole range, in sizes that differ by
// one row at most.
struct Row_Band {
    std::int64_t first_row;
    std::int64_t row_count;
};
Row_Band row_band(std::int64_t first_row, std::int64_t row_count, std::size_t bands, std::size_t band) noexcept;

// Draws rows [first_row, first_row + row_count) of an image, each writing
// row_bytes bytes of the colour buffer, by calling
// draw_rows(first, count) for bands of them: on the calling thread alone for
// small images, otherwise on the renderer's workers and the calling thread,
// returning when every band is drawn. draw_rows must draw its rows as the
// whole walk would have drawn them (source, destination, mask cursor and
// pattern phases of row `first` as the walk has them there) and touch
// nothing another band touches, so the pixels are the same for any split.
template <class Draw_Rows> void draw_rows_in_bands(CTarnwick& renderer, std::int64_t first_row, std::int64_t row_count,
                                                   std::int64_t row_bytes, const Draw_Rows& draw_rows) noexcept {
    const std::size_t bands =
        row_band_count(row_count, row_bytes, renderer.band_threads, renderer.band_threshold_bytes);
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
