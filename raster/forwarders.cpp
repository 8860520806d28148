/*
 * Passes images on to the next renderer with their transparent pixels left out, by cutting rows
 * into runs of drawable pixels and making one call per run. The four CTarnwick methods choose
 * plain or highlighted handling and share one template, which walks the rows, scans them for runs
 * and hands each run to call_next. Plain RGB32 has a shortcut in front of that walk, which sends
 * the whole image on in a single call. Highlighted pixels are substituted in a buffer on the
 * stack, so the host's image is only read.
 */
#include <algorithm>
#include <limits>

#include "module/renderer.h"
#include "raster/forwarding.h"
#include "raster/highlight_pattern.h"
#include "raster/image_rows.h"
#include "raster/image_walk.h"
#include "raster/next_renderer_calls.h"
#include "raster/pixel_loops.h"
#include "raster/runs.h"

namespace tarnwick {
namespace {

// The run scanning and scratch-row substitution of either pixel kind, from
// the selected level; the loops are copied out of its table, as the scans
// are called once per run.
struct Run_Loops {
    explicit Run_Loops(const Pixel_Loops& loops, std::int32_t magic_index, const std::uint8_t* highlight_palette)
        : index8_find_drawable(loops.index8_find_drawable),
          index8_find_transparent(loops.index8_find_transparent),
          rgb32_find_drawable(loops.rgb32_find_drawable),
          rgb32_find_transparent(loops.rgb32_find_transparent),
          index8_row_substitute(loops.index8_row_substitute),
          rgb32_row_substitute(loops.rgb32_row_substitute),
          magic(magic_index),
          palette(highlight_palette) {}

    // The overloads on pixel type let forward_runs make the same call for both kinds; the Index8
    // ones add the magic index that RGB32 has no use for.
    std::size_t find_drawable(const std::uint8_t* src, std::size_t n) const {
        return index8_find_drawable(src, n, magic);
    }
    std::size_t find_transparent(const std::uint8_t* src, std::size_t n) const {
        return index8_find_transparent(src, n, magic);
    }
    std::size_t find_drawable(const VT_RGB32* src, std::size_t n) const { return rgb32_find_drawable(src, n); }
    // Gives n when none of the n pixels has alpha 0, which has_no_transparent_pixel relies on.
    std::size_t find_transparent(const VT_RGB32* src, std::size_t n) const { return rgb32_find_transparent(src, n); }
    void substitute(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, std::uint32_t row_word,
                    std::uint32_t column_phase) const {
        index8_row_substitute(src, dst, n, row_word, column_phase, palette);
    }
    void substitute(const VT_RGB32* src, VT_RGB32* dst, std::size_t n, std::uint32_t row_word,
                    std::uint32_t column_phase) const {
        rgb32_row_substitute(src, dst, n, row_word, column_phase);
    }

    decltype(Pixel_Loops::index8_find_drawable) index8_find_drawable;
    decltype(Pixel_Loops::index8_find_transparent) index8_find_transparent;
    decltype(Pixel_Loops::rgb32_find_drawable) rgb32_find_drawable;
    decltype(Pixel_Loops::rgb32_find_transparent) rgb32_find_transparent;
    decltype(Pixel_Loops::index8_row_substitute) index8_row_substitute;
    decltype(Pixel_Loops::rgb32_row_substitute) rgb32_row_substitute;
    // Signed and wider than a pixel, so a value outside 0..255 matches no index and leaves every
    // pixel drawable.
    std::int32_t magic;
    // Held by pointer, not copied, so the table must outlive this object; RGB32 substitution does
    // not take it.
    const std::uint8_t* palette;
};

// The one walk of the four forwarders: every row of the image cut into
// maximal runs of drawable pixels, each passed to the next renderer as an
// image one row high. A plain run points into the image, its row step its
// length in bytes, which must fit 32 bits. Highlighted rows are first
// substituted into a scratch row, in segments of its width that no run
// crosses, and their runs point into it with row step 0.
template <bool Highlighted, class Pixel> void forward_runs(const CTarnwick& self, const VT_Rendition* rendition,
                                                           const VT_DCI_Point& start, const VT_DCI_Point& end,
                                                           std::int32_t row_step, const Pixel* pixels) {
    // Both corners are inclusive and y falls from row to row: start (10, 20) and end (14, 18) give
    // 5 columns by 3 rows. The arithmetic is 64-bit because the difference of two 32-bit
    // coordinates may not fit 32 bits.
    const std::int64_t width = std::int64_t{end.x} - start.x + 1;
    const std::int64_t height = std::int64_t{start.y} - end.y + 1;
    // An empty rectangle makes no call to the next renderer here, whereas forward_rgb32_runs
    // passes one on.
    if (width <= 0 || height <= 0) return;
    // For four-byte pixels the plain limit is 536870911 pixels, or 2147483644 bytes, the longest
    // run whose length still fits the signed row step.
    constexpr std::size_t longest_run =
        Highlighted ? scratch_row_pixels : std::numeric_limits<std::int32_t>::max() / sizeof(Pixel);
    // A highlighted row of 5000 pixels is handled as 2048, 2048 and 904; a plain row is one
    // segment.
    const std::int64_t segment_width = Highlighted ? scratch_row_pixels : width;
    const Run_Loops loops(pixel_loops(), self.magic_color, self.highlight_palette);
    Image_Rows<Pixel> rows;
    rows.src = pixels;
    rows.src_step = row_step;
    rows.y = start.y;
    rows.x = start.x;
    rows.row_count = static_cast<std::size_t>(height);
    rows.pixel_count = static_cast<std::size_t>(width);
    rows.pattern_rows = Highlight_Pattern.data();
    rows.row_phase = pattern_row_phase(start.y);
    // Every segment reuses this row, so a run's pixels last only until the next substitution and
    // the next renderer must be done with them when its call returns. The plain walk never touches
    // it; it has one element because an array cannot have none.
    Pixel scratch[Highlighted ? scratch_row_pixels : 1];
    walk_rows<false, Highlighted>(rows, [&](std::size_t r, const Pixel* row, std::uint32_t row_word,
                                            const std::uint8_t*) {
        const auto y = static_cast<std::int32_t>(rows.y - static_cast<std::int64_t>(r));
        for (std::int64_t segment = 0; segment < width; segment += segment_width) {
            const Pixel* source = row + segment;
            const auto count = static_cast<std::size_t>(std::min(segment_width, width - segment));
            const Pixel* run_pixels = source;
            if constexpr (Highlighted) {
                // The phase comes from the device column, not the place in the scratch row, so the
                // pattern runs on unbroken across segments.
                loops.substitute(source, scratch, count, row_word, forwarder_column_phase(rows.x + segment));
                run_pixels = scratch;
            }
            const std::int64_t x = rows.x + segment;
            // Both scans read the source, not the scratch row, so a pixel whose substitute happens
            // to equal the magic index still counts as drawable.
            for_each_run(
                count, longest_run, [&](std::size_t i, std::size_t n) { return loops.find_drawable(source + i, n); },
                [&](std::size_t i, std::size_t n) { return loops.find_transparent(source + i, n); },
                [&](std::size_t first, std::size_t last) {
                    const VT_DCI_Point run_start{static_cast<std::int32_t>(x + static_cast<std::int64_t>(first)), y};
                    // last is one past the run while the end point is inclusive: x 100, first 3
                    // and last 8 give columns 103 to 107.
                    const VT_DCI_Point run_end{static_cast<std::int32_t>(x + static_cast<std::int64_t>(last) - 1), y};
                    const auto run_step = Highlighted ? 0 : static_cast<std::int32_t>(sizeof(Pixel) * (last - first));
                    call_next(self, rendition, &run_start, &run_end, run_step, run_pixels + first);
                });
        }
    });
}

}  // namespace

bool has_no_transparent_pixel(std::int64_t row_count, std::int64_t row_width, std::int32_t row_step,
                              const VT_RGB32* pixels) {
    if (row_count <= 0 || row_width <= 0) return true;
    const auto find_transparent = pixel_loops().rgb32_find_transparent;
    const auto width = static_cast<std::size_t>(row_width);
    for (std::int64_t k = 0; k < row_count; ++k) {
        // The first row with a transparent pixel settles the answer, so later rows are not read.
        if (find_transparent(source_row(pixels, k, row_step), width) != width) return false;
    }
    return true;
}

void CTarnwick::forward_index8_runs(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                                    std::int32_t row_step, const std::uint8_t* pixels) {
    forward_runs<false>(*this, rendition, *start, *end, row_step, pixels);
}

void CTarnwick::forward_index8_highlighted(const VT_Rendition* rendition, const VT_DCI_Point* start,
                                           const VT_DCI_Point* end, std::int32_t row_step, const std::uint8_t* pixels) {
    forward_runs<true>(*this, rendition, *start, *end, row_step, pixels);
}

// The option is tested before the scan, so when it is set no pixel is read here. If the scan does
// find a transparent pixel, the run walk starts again from the top row.
void CTarnwick::forward_rgb32_runs(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                                   std::int32_t row_step, const VT_RGB32* pixels) {
    const std::int64_t width = std::int64_t{end->x} - start->x + 1;
    const std::int64_t height = std::int64_t{start->y} - end->y + 1;
    // One call for the whole image when nothing in it is transparent (or
    // "As Opaque" says to treat it so); that covers empty rectangles too.
    if (current_option_set.as_opaque_option->value().as_bool() ||
        has_no_transparent_pixel(height, width, row_step, pixels)) {
        call_next(*this, rendition, start, end, row_step, pixels);
        return;
    }
    forward_runs<false>(*this, rendition, *start, *end, row_step, pixels);
}

// The "As Opaque" option is not consulted here, so pixels with alpha 0 are left out of highlighted
// images even when it is set.
void CTarnwick::forward_rgb32_highlighted(const VT_Rendition* rendition, const VT_DCI_Point* start,
                                          const VT_DCI_Point* end, std::int32_t row_step, const VT_RGB32* pixels) {
    forward_runs<true>(*this, rendition, *start, *end, row_step, pixels);
}

}  // namespace tarnwick
