// The yardsticks: memcpy of each image's rows into the same colour-buffer
// rows the writers write (memcpy/bytes1 for Index8, memcpy/bytes4 for
// RGB32), and the plain Index8 loop vectorised by the compiler on its own
// (autovec_o3, autovec_o3_avx2), walking the rows as write_index8 does.
#include <cstring>

#include "autovec_index8_row.h"
#include "image_job.h"
#include "targets.h"
#include "timing.h"

namespace tarnwick_bench {
namespace {

// The job and the buffer are looked up before time_drawing, so the lambda holds only the row
// copies.
template <class Pixel>
void time_row_copies(benchmark::State& state, Image_Size size, Pixel_Kind kind, const Pixel* pixels) {
    const Image_Job job = whole_image(size, pixels);
    const VT_Image& buffer = buffer_target(size, kind).buffer();
    const std::size_t row_bytes = job.width() * sizeof(Pixel);
    time_drawing(state, size.pixels(), size.pixels() * std::int64_t{sizeof(Pixel)}, [&] {
        // Source rows run top first while device rows count from the bottom: at height 32, start.y
        // is 31, so k = 0 fills rows[31] and k = 31 fills rows[0].
        for (std::int64_t k = 0; k < size.height; ++k)
            std::memcpy(buffer.rows[job.start.y - k], job.row<Pixel>(k), row_bytes);
    });
}

using Index8_Row = void (*)(const std::uint8_t*, std::uint8_t*, std::size_t, std::int32_t);

// The row loop arrives as a function pointer, so both builds are timed by the same code, at one
// indirect call per row.
void time_autovec(benchmark::State& state, Image_Size size, Layout layout, Index8_Row row_loop) {
    const Image_Job job = whole_image(size, index8_image(size, layout).data());
    const VT_Image& buffer = buffer_target(size, Pixel_Kind::index8).buffer();
    // The pixel count serves as the byte count too, an Index8 pixel being one byte.
    time_drawing(state, size.pixels(), size.pixels(), [&] {
        for (std::int64_t k = 0; k < size.height; ++k)
            row_loop(job.row<std::uint8_t>(k), buffer.rows[job.start.y - k], job.width(), Magic);
    });
}

}  // namespace

void register_baseline_benchmarks() {
#if defined(__x86_64__)
    // Running the AVX2 build on a processor without it would end in an illegal instruction, so its
    // benchmarks are registered only after this check.
    const bool avx2 = __builtin_cpu_supports("avx2");
#endif
    for (const Image_Size size : Image_Sizes) {
        // The lambda captures size by value because it runs after this loop has ended, from
        // RunSpecifiedBenchmarks in main. The image is likewise asked for only when the benchmark
        // runs.
        add_benchmark("memcpy", "bytes1", size.name(), "memcpy", [size](benchmark::State& state) {
            time_row_copies(state, size, Pixel_Kind::index8, index8_image(size, Layout::scattered).data());
        });
        add_benchmark("memcpy", "bytes4", size.name(), "memcpy", [size](benchmark::State& state) {
            time_row_copies(state, size, Pixel_Kind::rgb32, rgb32_image(size, Layout::mixed).data());
        });
        for (const Layout layout : {Layout::scattered, Layout::sprite_runs}) {
            // Registered under the writer's own name and layout, with only the last label
            // differing, so the results stand beside those of write_index8.
            add_benchmark("write_index8", layout_name(layout), size.name(), "autovec_o3",
                          [size, layout](benchmark::State& state) {
                              time_autovec(state, size, layout, autovec_index8_row_sse2);
                          });
#if defined(__x86_64__)
            if (avx2) {
                add_benchmark("write_index8", layout_name(layout), size.name(), "autovec_o3_avx2",
                              [size, layout](benchmark::State& state) {
                                  time_autovec(state, size, layout, autovec_index8_row_avx2);
                              });
            }
#endif
        }
    }
}

}  // namespace tarnwick_bench
