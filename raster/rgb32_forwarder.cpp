/*
 * Passes RGB32 images on to the next renderer, leaving out transparent pixels by splitting rows
 * into runs of drawable ones. A plain image goes on whole, in one call, when the option or a scan
 * of its pixels allows it; otherwise each run is a call of its own that points into the caller's
 * pixels. A highlighted image is first rewritten, a segment of a row at a time, into a scratch row
 * on the stack, and its runs are sent from there.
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

// A run's row step is 4 bytes a pixel and must fit 32 bits.
constexpr std::size_t Longest_RGB32_Run = std::numeric_limits<std::int32_t>::max() / 4;

}  // namespace

// Searches row by row and stops at the first hit; a search result equal to the width means that
// the row has none. An empty rectangle gives true, which sends the caller down its single-call
// path.
bool has_no_transparent_pixel(std::int64_t row_count, std::int64_t row_width, std::int32_t row_step,
                              const VT_RGB32* pixels) {
    if (row_count <= 0 || row_width <= 0) return true;
    const auto find_transparent = tarnwick::pixel_loops().rgb32_find_transparent;
    const auto width = static_cast<std::size_t>(row_width);
    for (std::int64_t k = 0; k < row_count; ++k) {
        if (find_transparent(tarnwick::source_row(pixels, k, row_step), width) != width) return false;
    }
    return true;
}

void CTarnwick::forward_rgb32_runs(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                                   std::int32_t row_step, const VT_RGB32* pixels) {
    // Both corners are inclusive and y falls from start to end: start (10, 20) and end (13, 18)
    // give width 4 and height 3. Widening to 64 bits before subtracting keeps extreme coordinates
    // from overflowing.
    const std::int64_t width = std::int64_t{end->x} - start->x + 1;
    const std::int64_t height = std::int64_t{start->y} - end->y + 1;
    // One call for the whole image when nothing in it is transparent (or
    // "As Opaque" says to treat it so); that covers empty rectangles too.
    if (current_option_set.as_opaque_option->value().as_bool() ||
        has_no_transparent_pixel(height, width, row_step, pixels)) {
        tarnwick::call_next_rgb32(*this, rendition, start, end, row_step, pixels);
        return;
    }
    const tarnwick::Pixel_Loops& loops = tarnwick::pixel_loops();
    for (std::int64_t k = 0; k < height; ++k) {
        const VT_RGB32* row = tarnwick::source_row(pixels, k, row_step);
        const auto y = static_cast<std::int32_t>(start->y - k);
        tarnwick::for_each_run(
            static_cast<std::size_t>(width), Longest_RGB32_Run,
            [&](std::size_t i, std::size_t n) { return loops.rgb32_find_drawable(row + i, n); },
            [&](std::size_t i, std::size_t n) { return loops.rgb32_find_transparent(row + i, n); },
            [&](std::size_t first, std::size_t last) {
                // `last` is one past the run, while the end point is inclusive. With start->x 10,
                // a run from 2 to 5 covers x 12 to 14 and has a row step of 12 bytes.
                const VT_DCI_Point run_start{static_cast<std::int32_t>(start->x + static_cast<std::int64_t>(first)), y};
                const VT_DCI_Point run_end{static_cast<std::int32_t>(start->x + static_cast<std::int64_t>(last) - 1),
                                           y};
                tarnwick::call_next_rgb32(*this, rendition, &run_start, &run_end,
                                          static_cast<std::int32_t>(4 * (last - first)), row + first);
            });
    }
}

void CTarnwick::forward_rgb32_highlighted(const VT_Rendition* rendition, const VT_DCI_Point* start,
                                          const VT_DCI_Point* end, std::int32_t row_step, const VT_RGB32* pixels) {
    const std::int64_t width = std::int64_t{end->x} - start->x + 1;
    const std::int64_t height = std::int64_t{start->y} - end->y + 1;
    // Empty rectangles end here without a call, unlike in forward_rgb32_runs, which passes them
    // on.
    if (width <= 0 || height <= 0) return;
    const tarnwick::Pixel_Loops& loops = tarnwick::pixel_loops();
    VT_RGB32 scratch[Scratch_Row_Pixels];
    for (std::int64_t k = 0; k < height; ++k) {
        const VT_RGB32* row = tarnwick::source_row(pixels, k, row_step);
        const auto y = static_cast<std::int32_t>(start->y - k);
        const std::uint32_t row_word = tarnwick::row_word_at(*start, k);
        // A row wider than the scratch row goes in segments; no run crosses one.
        for (std::int64_t segment = 0; segment < width; segment += Scratch_Row_Pixels) {
            const VT_RGB32* source = row + segment;
            const auto count = static_cast<std::size_t>(std::min<std::int64_t>(Scratch_Row_Pixels, width - segment));
            // Taken anew from the segment's own x, so the pattern runs on unbroken where one
            // segment ends and the next begins.
            const std::uint32_t column_phase = forwarder_column_phase(std::int64_t{start->x} + segment);
            // Fills all `count` scratch pixels, transparent ones too. The runs are then searched
            // in the source and sent from the scratch row, which works because both use the same
            // indices.
            loops.rgb32_row_substitute(source, scratch, count, row_word, column_phase);
            tarnwick::for_each_run(
                count, Scratch_Row_Pixels,
                [&](std::size_t i, std::size_t n) { return loops.rgb32_find_drawable(source + i, n); },
                [&](std::size_t i, std::size_t n) { return loops.rgb32_find_transparent(source + i, n); },
                [&](std::size_t first, std::size_t last) {
                    const std::int64_t x = start->x + segment;
                    const VT_DCI_Point run_start{static_cast<std::int32_t>(x + static_cast<std::int64_t>(first)), y};
                    const VT_DCI_Point run_end{static_cast<std::int32_t>(x + static_cast<std::int64_t>(last) - 1), y};
                    // Each call spans a single row, so its row step of 0 has no second row to
                    // reach. The pixels last only for the call: the next segment overwrites the
                    // scratch row.
                    tarnwick::call_next_rgb32(*this, rendition, &run_start, &run_end, 0, scratch + first);
                });
        }
    }
}
