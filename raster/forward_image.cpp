#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "raster/highlight_pattern.h"
#include "raster/image_loops.h"
#include "raster/image_requests.h"
#include "raster/image_rows.h"
#include "raster/pixel_loops.h"
#include "raster/runs.h"

namespace tarnwick {
namespace {

// The run scanning and scratch-row substitution of either pixel kind, from
// the selected level; the loops are copied out of its table, as they are
// called once per chunk of a row.
struct Run_Loops {
    explicit Run_Loops(const Pixel_Loops& loops, std::int32_t magic_index, const std::uint8_t* highlight_palette)
        : index8_run_edges(loops.index8_run_edges),
          rgb32_run_edges(loops.rgb32_run_edges),
          index8_row_substitute(loops.index8_row_substitute),
          rgb32_row_substitute(loops.rgb32_row_substitute),
          magic(magic_index),
          palette(highlight_palette) {}

    std::size_t run_edges(const std::uint8_t* src, std::size_t n, std::uint16_t* edges) const {
        return index8_run_edges(src, n, magic, edges);
    }
    std::size_t run_edges(const VT_RGB32* src, std::size_t n, std::uint16_t* edges) const {
        return rgb32_run_edges(src, n, edges);
    }
    void substitute(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, std::uint32_t row_word,
                    std::uint32_t column_phase) const {
        index8_row_substitute(src, dst, n, row_word, column_phase, palette);
    }
    void substitute(const VT_RGB32* src, VT_RGB32* dst, std::size_t n, std::uint32_t row_word,
                    std::uint32_t column_phase) const {
        rgb32_row_substitute(src, dst, n, row_word, column_phase);
    }

    decltype(Pixel_Loops::index8_run_edges) index8_run_edges;
    decltype(Pixel_Loops::rgb32_run_edges) rgb32_run_edges;
    decltype(Pixel_Loops::index8_row_substitute) index8_row_substitute;
    decltype(Pixel_Loops::rgb32_row_substitute) rgb32_row_substitute;
    std::int32_t magic;
    const std::uint8_t* palette;
};

// True when no pixel of the rows has alpha 0; also for no rows or no columns.
bool has_no_transparent_pixel(const Host_Image<VT_RGB32>& image, const Pixel_Loops& loops) {
    const std::int64_t width = std::int64_t{image.end.x} - image.start.x + 1;
    const std::int64_t height = std::int64_t{image.start.y} - image.end.y + 1;
    if (height <= 0 || width <= 0) return true;
    const auto pixels = static_cast<std::size_t>(width);
    for (std::int64_t k = 0; k < height; ++k) {
        if (loops.rgb32_find_transparent(source_row(image.pixels, k, image.row_step), pixels) != pixels) return false;
    }
    return true;
}

// The one walk of the forwarders: every row of the image cut into maximal
// runs of drawable pixels, each passed to the sink as an image one row high.
// A plain run points into the image, its row step its length in bytes,
// which must fit 32 bits. Highlighted rows are first substituted into a
// scratch row, in segments of its width that no run crosses, and their runs
// point into it with row step 0.
template <bool Highlighted, class Pixel>
[[gnu::flatten]] void forward_runs(const Forward_Request<Pixel>& request, const Pixel_Loops& pixel_loops) {
    const Host_Image<Pixel>& image = request.image;
    const std::int64_t width = std::int64_t{image.end.x} - image.start.x + 1;
    const std::int64_t height = std::int64_t{image.start.y} - image.end.y + 1;
    if (width <= 0 || height <= 0) return;
    constexpr std::size_t longest_run =
        Highlighted ? scratch_row_pixels : std::numeric_limits<std::int32_t>::max() / sizeof(Pixel);
    static_assert(longest_run >= run_scan_pixels);
    const std::int64_t segment_width = Highlighted ? scratch_row_pixels : width;
    const Run_Loops loops(pixel_loops, request.magic, request.palette);
    Image_Rows<Pixel> rows;
    rows.src = image.pixels;
    rows.src_step = image.row_step;
    rows.y = image.start.y;
    rows.x = image.start.x;
    rows.row_count = static_cast<std::size_t>(height);
    rows.pixel_count = static_cast<std::size_t>(width);
    rows.pattern_rows = Highlight_Pattern.data();
    rows.row_phase = pattern_row_phase(image.start.y);
    // A segment is substituted at its source's place within a 64-byte line,
    // so that where the stores into the scratch row are aligned, the loads
    // from the source are too, wherever the stack puts the row.
    constexpr std::size_t line_pixels = 64 / sizeof(Pixel);
    alignas(64) Pixel scratch_row[Highlighted ? scratch_row_pixels + line_pixels : 1];
    walk_rows<false, Highlighted>(rows, [&](std::size_t r, const Pixel* row, std::uint32_t row_word,
                                            const std::uint8_t*) {
        const auto y = static_cast<std::int32_t>(rows.y - static_cast<std::int64_t>(r));
        for (std::int64_t segment = 0; segment < width; segment += segment_width) {
            const Pixel* source = row + segment;
            const auto count = static_cast<std::size_t>(std::min(segment_width, width - segment));
            const Pixel* run_pixels = source;
            if constexpr (Highlighted) {
                Pixel* scratch = scratch_row + reinterpret_cast<std::uintptr_t>(source) % 64 / sizeof(Pixel);
                loops.substitute(source, scratch, count, row_word, forwarder_column_phase(rows.x + segment));
                run_pixels = scratch;
            }
            const std::int64_t x = rows.x + segment;
            for_each_run(
                count, longest_run,
                [&](std::size_t i, std::size_t n, std::uint16_t* edges) {
                    return loops.run_edges(source + i, n, edges);
                },
                [&](std::size_t first, std::size_t last) {
                    const VT_DCI_Point run_start{static_cast<std::int32_t>(x + static_cast<std::int64_t>(first)), y};
                    const VT_DCI_Point run_end{static_cast<std::int32_t>(x + static_cast<std::int64_t>(last) - 1), y};
                    const auto run_step = Highlighted ? 0 : static_cast<std::int32_t>(sizeof(Pixel) * (last - first));
                    request.sink(run_start, run_end, run_step, run_pixels + first);
                });
        }
    });
}

template <class Pixel> void forward(const Forward_Request<Pixel>& request) {
    const Pixel_Loops& loops = pixel_loops();
    if (request.highlighted) {
        forward_runs<true>(request, loops);
        return;
    }
    if constexpr (std::is_same_v<Pixel, VT_RGB32>) {
        // One call for the whole image when nothing in it is transparent (or
        // it is to be taken so); that covers empty rectangles too.
        if (request.as_opaque || has_no_transparent_pixel(request.image, loops)) {
            const Host_Image<VT_RGB32>& image = request.image;
            request.sink(image.start, image.end, image.row_step, image.pixels);
            return;
        }
    }
    forward_runs<false>(request, loops);
}

}  // namespace

void forward_image(const Forward_Request<std::uint8_t>& request) { forward(request); }
void forward_image(const Forward_Request<VT_RGB32>& request) { forward(request); }

}  // namespace tarnwick
