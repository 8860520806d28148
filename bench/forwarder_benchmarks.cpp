// The four forwarders, into a next renderer that does nothing. Each job is
// timed through the CTarnwick member at every level, that level selected for
// the process while it runs, and at the level chosen at run time
// ("renderer"). The counter "runs" is the number of calls on the next
// renderer per image, and call_next/... times one such call, so the cost of
// the calls can be told apart from the run scanning.
#include <map>
#include <tuple>
#include <vector>

#include "image_job.h"
#include "raster/next_renderer_calls.h"
#include "targets.h"
#include "timing.h"

namespace tarnwick_bench {

using tarnwick::CTarnwick;
namespace {

using Member_Call = void (*)(CTarnwick&, const Image_Job&);

struct Forwarder {
    const char* name;
    Pixel_Kind kind;
    Member_Call call;
};

const std::vector<Forwarder>& forwarders() {
    static const std::vector<Forwarder> all{
        {"forward_index8_runs", Pixel_Kind::index8,
         [](CTarnwick& r, const Image_Job& j) {
             r.forward_index8_runs(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<std::uint8_t>());
         }},
        {"forward_index8_highlighted", Pixel_Kind::index8,
         [](CTarnwick& r, const Image_Job& j) {
             r.forward_index8_highlighted(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<std::uint8_t>());
         }},
        {"forward_rgb32_runs", Pixel_Kind::rgb32,
         [](CTarnwick& r, const Image_Job& j) {
             r.forward_rgb32_runs(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<VT_RGB32>());
         }},
        {"forward_rgb32_highlighted", Pixel_Kind::rgb32,
         [](CTarnwick& r, const Image_Job& j) {
             r.forward_rgb32_highlighted(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<VT_RGB32>());
         }},
    };
    return all;
}

// Runs of drawable pixels in an image, each row cut on its own: the calls
// a plain forwarder makes (a highlighted one makes at most one more per
// scratch-row boundary inside a row). Counted once per image.
std::int64_t run_count(Pixel_Kind kind, Image_Size size, Layout layout, const Image_Job& job) {
    static std::map<std::tuple<int, int, int>, std::int64_t> counts;
    const auto key =
        std::make_tuple(static_cast<int>(kind), size.width * 65536 + size.height, static_cast<int>(layout));
    if (const auto found = counts.find(key); found != counts.end()) return found->second;
    std::int64_t runs = 0;
    for (std::int64_t k = 0; k < job.size.height; ++k) {
        bool inside = false;
        for (std::size_t i = 0; i < job.width(); ++i) {
            const bool drawable =
                kind == Pixel_Kind::index8 ? job.row<std::uint8_t>(k)[i] != Magic : job.row<VT_RGB32>(k)[i].a != 0;
            runs += drawable && !inside;
            inside = drawable;
        }
    }
    counts.emplace(key, runs);
    return runs;
}

// The cost of one call on the next renderer, made as the forwarders make it,
// in blocks of Calls_Per_Block.
constexpr int Calls_Per_Block = 1000;

void time_next_calls(benchmark::State& state, Pixel_Kind kind) {
    CTarnwick& self = *forwarding_target().renderer;
    const VT_Rendition rendition;
    const std::uint8_t index8_pixels[32] = {};
    const VT_RGB32 rgb32_pixels[32] = {};
    time_drawing(state, Calls_Per_Block, 0, [&] {
        for (int i = 0; i < Calls_Per_Block; ++i) {
            const VT_DCI_Point start{i & 1023, 7};
            const VT_DCI_Point end{start.x + 31, 7};
            if (kind == Pixel_Kind::index8) {
                tarnwick::call_next(self, &rendition, &start, &end, 32, index8_pixels);
            } else {
                tarnwick::call_next(self, &rendition, &start, &end, 128, rgb32_pixels);
            }
        }
    });
}

}  // namespace

void register_forwarder_benchmarks() {
    for (const Image_Size size : Image_Sizes) {
        for (const Forwarder& forwarder : forwarders()) {
            for (const Layout layout : {Layout::long_runs, Layout::sprite_runs}) {
                const auto time = [&forwarder, size, layout](benchmark::State& state, Level_Choice level) {
                    const Image_Job job = whole_image(forwarder.kind, size, layout);
                    state.counters["runs"] = static_cast<double>(run_count(forwarder.kind, size, layout, job));
                    CTarnwick& self = *forwarding_target().renderer;
                    const std::int64_t pixels = size.pixels();
                    time_at_level(state, level, pixels, pixels * pixel_bytes(forwarder.kind),
                                  [&] { forwarder.call(self, job); });
                };
                add_at_every_level(forwarder.name, layout_name(layout), size.name(), time);
            }
        }
    }
    add_benchmark("call_next", "index8", "-", "null_renderer",
                  [](benchmark::State& state) { time_next_calls(state, Pixel_Kind::index8); });
    add_benchmark("call_next", "rgb32", "-", "null_renderer",
                  [](benchmark::State& state) { time_next_calls(state, Pixel_Kind::rgb32); });
}

}  // namespace tarnwick_bench
