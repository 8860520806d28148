#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick {

// Images that write fewer colour-buffer bytes are drawn on the calling
// thread alone, where waking other threads costs about what they save; the
// thread benchmarks that set it are in bench/README.md ("Threads").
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

// A task that draws band `band` of an image; context is the image's.
using Band_Task = void (*)(void* context, std::size_t band) noexcept;

// Where the bands of a large image are drawn, as whoever asks for the image
// provides it: how many threads may draw (the calling one included), from
// how many colour-buffer bytes an image is split, and the running itself.
class Band_Runner {
public:
    Band_Runner(int thread_count, std::int64_t split_bytes) noexcept
        : threads(thread_count), threshold_bytes(split_bytes) {}

    // Calls task(context, b) once for every band b in [0, bands) on the
    // calling thread and the others, returning when every call has returned;
    // false, having called nothing, when no other thread can be had.
    virtual bool run(std::size_t bands, Band_Task task, void* context) noexcept = 0;

    int threads;
    std::int64_t threshold_bytes;

protected:
    ~Band_Runner() = default;
};

// Draws rows [first_row, first_row + row_count) of an image, each writing
// row_bytes bytes of the colour buffer, by calling
// draw_rows(first, count) for bands of them: on the calling thread alone for
// small images or without a runner, otherwise through `runner`, returning
// when every band is drawn. draw_rows must draw its rows as the whole walk
// would have drawn them (source, destination, mask cursor and pattern phases
// of row `first` as the walk has them there) and touch nothing another band
// touches, so the pixels are the same for any split.
template <class Draw_Rows> void draw_rows_in_bands(Band_Runner* runner, std::int64_t first_row, std::int64_t row_count,
                                                   std::int64_t row_bytes, const Draw_Rows& draw_rows) noexcept {
    const std::size_t bands =
        runner ? row_band_count(row_count, row_bytes, runner->threads, runner->threshold_bytes) : 1;
    struct Banded_Image {
        const Draw_Rows* draw_rows;
        std::int64_t first_row;
        std::int64_t row_count;
        std::size_t bands;
    } image{&draw_rows, first_row, row_count, bands};
    const Band_Task task = [](void* context, std::size_t band) noexcept {
        const Banded_Image& banded = *static_cast<const Banded_Image*>(context);
        const Row_Band rows = row_band(banded.first_row, banded.row_count, banded.bands, band);
        (*banded.draw_rows)(rows.first_row, rows.row_count);
    };
    if (bands > 1 && runner->run(bands, task, &image)) return;
    draw_rows(first_row, row_count);
}

}  // namespace tarnwick
