// Clip-mask builds on a cache miss, for a window of full-HD size and one of
// 16384 x 16384, with a small clip (a polygon over a few hundred rows) and
// one over the whole window:
//   cache_miss  Mask_Cache_Data::fetch_mask on a full cache, cycling through
//               five contour sets that share one outline, so every call
//               rebuilds the least recently used mask in place, as a miss
//               does once the cache has filled
//   new_mask    make_mask and the mask's deletion: a miss while the cache
//               fills, with a new raster each time
//   memset      memset of the mask's bytes (every row, padding included),
//               mask_build/mask_bytes/<window>/memset
//   rasterizer  the rasteriser's own work on a raster whose bits are all
//               set: the edge lists and the clearing of the inside
// A build is held to cache_miss <= 2 x (memset + rasterizer). The host
// allocates its edge lists in a build; the counter "allocations" gives the
// number per build instead of failing the benchmark.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "mask/mask_cache.h"
#include "polygon_rasterizer.h"
#include "test_images.h"
#include "timing.h"

namespace tarnwick_bench {
namespace {

constexpr Image_Size Window_Sizes[] = {{1920, 1080}, {16384, 16384}};
constexpr std::size_t Contour_Sets = 5;  // one more than the cache holds

enum class Clip { small, full_window };

const char* clip_name(Clip clip) { return clip == Clip::small ? "small_clip" : "full_window"; }

// A small clip is an octagon 300 pixels across near the window's centre; the
// full-window one a rectangle a little larger than the window.
std::vector<VT_Contour_Point> outline(Clip clip, Image_Size window) {
    if (clip == Clip::full_window) {
        const double w = window.width, h = window.height;
        return {{-1, -1}, {w + 1, -1}, {w + 1, h + 1}, {-1, h + 1}};
    }
    const double cx = window.width / 2.0 + 0.25, cy = window.height / 2.0 + 0.25;
    return {{cx - 60, cy - 150}, {cx + 60, cy - 150}, {cx + 150, cy - 60}, {cx + 150, cy + 60},
            {cx + 60, cy + 150}, {cx - 60, cy + 150}, {cx - 150, cy + 60}, {cx - 150, cy - 60}};
}

// Contour_Sets contour data objects with the same outline, kept for the run.
const std::vector<VT_Contour_Set>& contour_sets(Clip clip, Image_Size window) {
    static std::map<std::string, std::vector<VT_Contour_Set>> kept;
    std::vector<VT_Contour_Set>& sets = kept[std::string(clip_name(clip)) + window.name()];
    while (sets.size() < Contour_Sets) {
        auto* data = new VT_Contour_Data;
        data->contours = {outline(clip, window)};
        sets.emplace_back(data);
    }
    return sets;
}

std::int64_t mask_bytes(const VT_Image& raster) { return std::int64_t{raster.row_bytes} * raster.height; }

// Times `build` as time_drawing does, counting rather than refusing the
// host's allocations.
template <class Build> void time_build(benchmark::State& state, std::int64_t bytes, Build build) {
    build();
    const std::int64_t before = allocations_so_far();
    for (auto _ : state) {
        build();
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = static_cast<double>(allocations_so_far() - before) /
                                    static_cast<double>(state.iterations() ? state.iterations() : 1);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * bytes);
}

// A raster as the host configures a mask's.
VT_Shared_Image mask_raster(Image_Size window) {
    Frame_Buffer_Mask mask;
    mask.establish_configuration(window.width, window.height, 0, 0);
    return mask.image;
}

void time_cache_miss(benchmark::State& state, Clip clip, Image_Size window) {
    const std::vector<VT_Contour_Set>& sets = contour_sets(clip, window);
    tarnwick::Mask_Cache_Data cache;
    for (const VT_Contour_Set& set : sets) cache.fetch_mask(set, window.width, window.height, 0, 0);  // now full
    if (!cache.head || !cache.head->image) {
        state.SkipWithError("no mask raster");
        return;
    }
    std::size_t next = 0;
    time_build(state, mask_bytes(*cache.head->image), [&] {
        cache.fetch_mask(sets[next], window.width, window.height, 0, 0);
        next = next + 1 == sets.size() ? 0 : next + 1;
    });
}

void time_new_mask(benchmark::State& state, Clip clip, Image_Size window) {
    const VT_Contour_Set& set = contour_sets(clip, window).front();
    tarnwick::Mask_Cache_Data cache;
    const VT_Shared_Image raster = mask_raster(window);
    if (!raster) {
        state.SkipWithError("no mask raster");
        return;
    }
    time_build(state, mask_bytes(*raster), [&] { delete cache.make_mask(set, window.width, window.height, 0, 0); });
}

void time_memset(benchmark::State& state, Image_Size window) {
    const VT_Shared_Image raster = mask_raster(window);
    if (!raster) {
        state.SkipWithError("no mask raster");
        return;
    }
    const auto row_bytes = static_cast<std::size_t>(raster->row_bytes);
    time_build(state, mask_bytes(*raster), [&] {
        for (std::int32_t row = 0; row < raster->height; ++row) std::memset(raster->rows[row], 0xFF, row_bytes);
    });
}

// Clearing a bit that is already clear costs what clearing a set one does,
// so every repetition does the work of the first.
void time_rasterizer(benchmark::State& state, Clip clip, Image_Size window) {
    const VT_Contour_Set& set = contour_sets(clip, window).front();
    const VT_Shared_Image raster = mask_raster(window);
    if (!raster) {
        state.SkipWithError("no mask raster");
        return;
    }
    time_build(state, mask_bytes(*raster), [&] {
        vexa_detail::rasterize_contours(*raster, 0, 0, set.data(), vexa_detail::Raster_Start::every_bit_set);
    });
}

}  // namespace

void register_mask_build_benchmarks() {
    for (const Image_Size window : Window_Sizes) {
        add_benchmark("mask_build", "mask_bytes", window.name(), "memset",
                      [=](benchmark::State& state) { time_memset(state, window); });
        for (const Clip clip : {Clip::small, Clip::full_window}) {
            const std::string layout = clip_name(clip);
            add_benchmark("mask_build", layout, window.name(), "cache_miss",
                          [=](benchmark::State& state) { time_cache_miss(state, clip, window); });
            add_benchmark("mask_build", layout, window.name(), "new_mask",
                          [=](benchmark::State& state) { time_new_mask(state, clip, window); });
            add_benchmark("mask_build", layout, window.name(), "rasterizer",
                          [=](benchmark::State& state) { time_rasterizer(state, clip, window); });
        }
    }
}

}  // namespace tarnwick_bench
