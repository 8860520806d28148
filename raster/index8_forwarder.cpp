/*
 * Passes an Index8 image on to the next renderer as single-row spans that hold no transparent
 * pixel. Both functions walk the rows from start->y downwards, split each row with the two finders
 * of the selected pixel loops, and make one call per span. The plain one hands on pointers into
 * the caller's pixels; the highlighted one first builds each row, pattern applied, in a stack
 * buffer and hands on pointers into that.
 */
#include <algorithm>
#include <limits>

#include "module/renderer.h"
#include "raster/forwarding.h"
#include "raster/highlight_pattern.h"
#include "raster/next_renderer_calls.h"
#include "raster/pixel_loops.h"
#include "raster/runs.h"
#include "raster/visible_part.h"

namespace {

// The length of a run is handed on as an int32 row step, yet a row between extreme x values can
// hold up to 2^32 pixels, so for_each_run gets this limit.
constexpr std::size_t Longest_Index8_Run = std::numeric_limits<std::int32_t>::max();

}  // namespace

void CTarnwick::forward_index8_runs(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                                    std::int32_t row_step, const std::uint8_t* pixels) {
    // Both corners are inclusive and y falls from start to end: x 10 to 13 with y 9 to 7 gives
    // width 4 and height 3. Widening before subtracting keeps extreme coordinates from
    // overflowing.
    const std::int64_t width = std::int64_t{end->x} - start->x + 1;
    const std::int64_t height = std::int64_t{start->y} - end->y + 1;
    if (width <= 0 || height <= 0) return;
    const std::int32_t magic = magic_color;
    const tarnwick::Pixel_Loops& loops = tarnwick::pixel_loops();
    for (std::int64_t k = 0; k < height; ++k) {
        const std::uint8_t* row = tarnwick::source_row(pixels, k, row_step);
        const auto y = static_cast<std::int32_t>(start->y - k);
        tarnwick::for_each_run(
            static_cast<std::size_t>(width), Longest_Index8_Run,
            [&](std::size_t i, std::size_t n) { return loops.index8_find_drawable(row + i, n, magic); },
            [&](std::size_t i, std::size_t n) { return loops.index8_find_transparent(row + i, n, magic); },
            [&](std::size_t first, std::size_t last) {
                // The run is [first, last) within the row, while the end point is inclusive: with
                // start->x 10, first 3 and last 7 it covers x 13 to 16, 4 pixels read from row +
                // 3.
                const VT_DCI_Point run_start{static_cast<std::int32_t>(start->x + static_cast<std::int64_t>(first)), y};
                const VT_DCI_Point run_end{static_cast<std::int32_t>(start->x + static_cast<std::int64_t>(last) - 1),
                                           y};
                tarnwick::call_next_index8(*this, rendition, &run_start, &run_end,
                                           static_cast<std::int32_t>(last - first), row + first);
            });
    }
}

void CTarnwick::forward_index8_highlighted(const VT_Rendition* rendition, const VT_DCI_Point* start,
                                           const VT_DCI_Point* end, std::int32_t row_step, const std::uint8_t* pixels) {
    const std::int64_t width = std::int64_t{end->x} - start->x + 1;
    const std::int64_t height = std::int64_t{start->y} - end->y + 1;
    if (width <= 0 || height <= 0) return;
    const std::int32_t magic = magic_color;
    const tarnwick::Pixel_Loops& loops = tarnwick::pixel_loops();
    std::uint8_t scratch[Scratch_Row_Pixels];
    for (std::int64_t k = 0; k < height; ++k) {
        const std::uint8_t* row = tarnwick::source_row(pixels, k, row_step);
        const auto y = static_cast<std::int32_t>(start->y - k);
        const std::uint32_t row_word = tarnwick::row_word_at(*start, k);
        // A row wider than the scratch row goes in segments; no run crosses one.
        for (std::int64_t segment = 0; segment < width; segment += Scratch_Row_Pixels) {
            const std::uint8_t* source = row + segment;
            const auto count = static_cast<std::size_t>(std::min<std::int64_t>(Scratch_Row_Pixels, width - segment));
            // Taken from the segment's own x, so the pattern carries on unbroken where one segment
            // ends and the next begins.
            const std::uint32_t column_phase = forwarder_column_phase(std::int64_t{start->x} + segment);
            loops.index8_row_substitute(source, scratch, count, row_word, column_phase, highlight_palette);
            // Runs are sought in source, not in scratch: the palette may turn magic into another
            // index, and a transparent pixel would then be drawn.
            tarnwick::for_each_run(
                count, Scratch_Row_Pixels,
                [&](std::size_t i, std::size_t n) { return loops.index8_find_drawable(source + i, n, magic); },
                [&](std::size_t i, std::size_t n) { return loops.index8_find_transparent(source + i, n, magic); },
                [&](std::size_t first, std::size_t last) {
                    const std::int64_t x = start->x + segment;
                    const VT_DCI_Point run_start{static_cast<std::int32_t>(x + static_cast<std::int64_t>(first)), y};
                    const VT_DCI_Point run_end{static_cast<std::int32_t>(x + static_cast<std::int64_t>(last) - 1), y};
                    // The run is one row high, so there is no second row to step to. The next
                    // segment overwrites scratch, so the pixels hold good only during this call.
                    tarnwick::call_next_index8(*this, rendition, &run_start, &run_end, 0, scratch + first);
                });
        }
    }
}
