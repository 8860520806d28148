// Writers drawing one large image on several threads: CTarnwick's
// write_image with its band_threads set to N and every image banded, whatever its size,
// beside a memcpy of the same rows split into the same bands on a pool of
// as many threads. Named job/data/size/threads_N; threads_1 is the same
// path on the calling thread alone. scripts/bench-threads runs them
// without pinning, and bench/thread_report.py makes the scaling tables.
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "image_job.h"
#include "module/worker_pool.h"
#include "raster/row_bands.h"
#include "targets.h"
#include "timing.h"
#include "writer_jobs.h"

namespace tarnwick_bench {
namespace {

constexpr int Thread_Counts[] = {1, 2, 4, 8};
// 4096 x 4096 for the scaling table; the smaller sizes show where banding
// begins to pay, which sets the renderer's threshold.
constexpr Image_Size Thread_Sizes[] = {{256, 256},   {724, 724},   {1024, 1024}, {1920, 1080},
                                       {2048, 2048}, {2508, 2508}, {2896, 2896}, {4096, 4096}};

struct Thread_Job {
    const char* writer;
    Layout layout;
};
constexpr Thread_Job Thread_Jobs[] = {{"write_rgb32", Layout::mixed},
                                      {"write_rgb32", Layout::opaque},
                                      {"write_rgb32_masked", Layout::mixed},
                                      {"write_index8", Layout::scattered},
                                      {"write_index8_masked", Layout::scattered}};

std::string implementation(int threads) { return "threads_" + std::to_string(threads); }

// The renderer's settings while one benchmark runs, put back afterwards.
class Banding {
public:
    Banding(CTarnwick& renderer, int threads) : renderer_(renderer) {
        renderer_.band_threads = threads;
        renderer_.band_threshold_bytes = 0;
    }
    ~Banding() {
        renderer_.band_threads = 1;
        renderer_.band_threshold_bytes = tarnwick::Band_Threshold_Bytes;
    }
    Banding(const Banding&) = delete;
    Banding& operator=(const Banding&) = delete;

private:
    CTarnwick& renderer_;
};

void time_writer(benchmark::State& state, const Writer& writer, Image_Size size, Layout layout, int threads) {
    const Image_Job job = whole_image(writer.kind, size, layout);
    Buffer_Target& target = buffer_target(size, writer.kind);
    CTarnwick& renderer = *target.renderer;
    const Banding banding(renderer, threads);
    if (threads > 1 && (!renderer.band_workers() || renderer.band_threads != threads)) {
        state.SkipWithError("the worker threads could not be started");
        return;
    }
    const std::int64_t pixels = size.pixels();
    time_drawing(state, pixels, pixels * pixel_bytes(writer.kind), [&] { draw(writer, target, job); });
}

// A pool of threads - 1 workers per count, kept for the whole run; null for
// one thread.
tarnwick::Worker_Pool* copy_workers(int threads) {
    static std::map<int, std::unique_ptr<tarnwick::Worker_Pool>> pools;
    std::unique_ptr<tarnwick::Worker_Pool>& pool = pools[threads];
    if (!pool && threads > 1) pool = tarnwick::Worker_Pool::create(threads - 1);
    return pool.get();
}

struct Row_Copy {
    const Image_Job* job;
    const VT_Image* buffer;
    std::size_t row_bytes;
    std::size_t bands;
};

void copy_band(void* context, std::size_t band) noexcept {
    const Row_Copy& copy = *static_cast<const Row_Copy*>(context);
    const tarnwick::Row_Band rows = tarnwick::row_band(0, copy.job->size.height, copy.bands, band);
    for (std::int64_t k = rows.first_row; k < rows.first_row + rows.row_count; ++k)
        std::memcpy(copy.buffer->rows[copy.job->start.y - k], copy.job->row<std::uint8_t>(k), copy.row_bytes);
}

void time_copy(benchmark::State& state, Image_Size size, Pixel_Kind kind, int threads) {
    const Image_Job job = kind == Pixel_Kind::index8 ? whole_image(size, index8_image(size, Layout::scattered).data())
                                                     : whole_image(size, rgb32_image(size, Layout::mixed).data());
    const VT_Image& buffer = buffer_target(size, kind).buffer();
    tarnwick::Worker_Pool* workers = copy_workers(threads);
    if (threads > 1 && (!workers || workers->workers() != threads - 1)) {
        state.SkipWithError("the worker threads could not be started");
        return;
    }
    Row_Copy copy{&job, &buffer, job.width() * static_cast<std::size_t>(pixel_bytes(kind)),
                  tarnwick::row_band_count(size.height, size.width * pixel_bytes(kind), threads, 0)};
    time_drawing(state, size.pixels(), size.pixels() * pixel_bytes(kind), [&] {
        if (workers) {
            workers->run(copy.bands, copy_band, &copy);
        } else {
            copy_band(&copy, 0);
        }
    });
}

}  // namespace

void register_thread_benchmarks() {
    for (const Image_Size size : Thread_Sizes) {
        for (const int threads : Thread_Counts) {
            for (const Thread_Job& job : Thread_Jobs) {
                const Writer& writer = writer_named(job.writer);
                add_benchmark(job.writer, layout_name(job.layout), size.name(), implementation(threads),
                              [&writer, size, layout = job.layout, threads](benchmark::State& state) {
                                  time_writer(state, writer, size, layout, threads);
                              });
            }
            for (const Pixel_Kind kind : {Pixel_Kind::index8, Pixel_Kind::rgb32}) {
                add_benchmark(
                    "memcpy", kind == Pixel_Kind::index8 ? "bytes1" : "bytes4", size.name(), implementation(threads),
                    [size, kind, threads](benchmark::State& state) { time_copy(state, size, kind, threads); });
            }
        }
    }
}

}  // namespace tarnwick_bench
