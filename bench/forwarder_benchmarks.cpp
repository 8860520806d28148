// The four forwarders, into a next renderer that does nothing. Each job is
// timed through CTarnwick's forward_image at every level, that level
// selected for the process while it runs, and at the level chosen at run
// time ("renderer"). The counter "runs" is the number of calls on the next
// renderer per image, and call_next/... times one such call, so the cost of
// the calls can be told apart from the run scanning; calls_and_memcpy times
// those very calls and a memcpy of the source rows, what a forwarder costs
// at the least.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "image_job.h"
#include "module/next_renderer.h"
#include "targets.h"
#include "timing.h"

namespace tarnwick_bench {

using tarnwick::CTarnwick;
namespace {

struct Forwarder {
    const char* name;
    Pixel_Kind kind;
    bool highlighted;

    void call(CTarnwick& renderer, const Image_Job& job) const {
        if (kind == Pixel_Kind::index8) {
            renderer.forward_image(job.rendition, job.host_image<std::uint8_t>(), highlighted);
        } else {
            renderer.forward_image(job.rendition, job.host_image<VT_RGB32>(), highlighted);
        }
    }
};

const std::vector<Forwarder>& forwarders() {
    static const std::vector<Forwarder> all{
        {"forward_index8_runs", Pixel_Kind::index8, false},
        {"forward_index8_highlighted", Pixel_Kind::index8, true},
        {"forward_rgb32_runs", Pixel_Kind::rgb32, false},
        {"forward_rgb32_highlighted", Pixel_Kind::rgb32, true},
    };
    return all;
}

// The next renderer's actions as the forwarders call them, one sink per
// pixel kind.
struct Next_Sinks {
    tarnwick::Run_Sink<std::uint8_t> index8;
    tarnwick::Run_Sink<VT_RGB32> rgb32;

    Next_Sinks(const CTarnwick& renderer, const VT_Rendition* rendition) {
        if (!tarnwick::sink_to_next(renderer, rendition, index8) || !tarnwick::sink_to_next(renderer, rendition, rgb32))
            std::abort();
    }
};

// The images the forwarder hands on for one whole image, recorded once from
// the forwarder itself at the level chosen at run time, with the image row
// of each.
struct Recorded_Run {
    VT_DCI_Point start;
    VT_DCI_Point end;
    std::int64_t row;
};

const std::vector<Recorded_Run>& recorded_runs(const Forwarder& forwarder, Image_Size size, Layout layout,
                                               const Image_Job& job) {
    static std::map<std::tuple<std::string, int, int>, std::vector<Recorded_Run>> kept;
    const auto key =
        std::make_tuple(std::string(forwarder.name), size.width * 65536 + size.height, static_cast<int>(layout));
    if (const auto found = kept.find(key); found != kept.end()) return found->second;
    Forwarding_Target& target = forwarding_target();
    std::vector<Null_Renderer::Call> calls;
    target.next->record_calls(&calls);
    forwarder.call(*target.renderer, job);
    target.next->record_calls(nullptr);
    std::vector<Recorded_Run>& runs = kept[key];
    runs.reserve(calls.size());
    for (const Null_Renderer::Call& call : calls) runs.push_back({call.start, call.end, job.start.y - call.start.y});
    return runs;
}

// What a forwarder cannot do without: each of its calls on the next
// renderer, with the same corners and the source pixels at the same place,
// and a memcpy of every source row (into the colour-buffer rows the memcpy
// benchmarks write), row by row as the forwarder goes.
void time_calls_and_memcpy(benchmark::State& state, const Forwarder& forwarder, Image_Size size, Layout layout) {
    const Image_Job job = whole_image(forwarder.kind, size, layout);
    const std::vector<Recorded_Run>& runs = recorded_runs(forwarder, size, layout, job);
    state.counters["runs"] = static_cast<double>(runs.size());
    const Next_Sinks sinks(*forwarding_target().renderer, &job.rendition);
    const VT_Image& buffer = buffer_target(size, forwarder.kind).buffer();
    const std::int64_t bytes = pixel_bytes(forwarder.kind);
    const auto row_bytes = static_cast<std::size_t>(size.width * bytes);
    time_drawing(state, size.pixels(), size.pixels() * bytes, [&] {
        std::size_t next = 0;
        for (std::int64_t k = 0; k < size.height; ++k) {
            const auto* source = static_cast<const std::uint8_t*>(job.pixels) + k * job.row_step;
            std::memcpy(buffer.rows[job.start.y - k], source, row_bytes);
            for (; next < runs.size() && runs[next].row == k; ++next) {
                const Recorded_Run& run = runs[next];
                const std::uint8_t* pixels = source + (run.start.x - job.start.x) * bytes;
                if (forwarder.kind == Pixel_Kind::index8) {
                    sinks.index8(run.start, run.end, job.row_step, pixels);
                } else {
                    sinks.rgb32(run.start, run.end, job.row_step, reinterpret_cast<const VT_RGB32*>(pixels));
                }
            }
        }
    });
}

// The cost of one call on the next renderer, made as the forwarders make it,
// in blocks of Calls_Per_Block.
constexpr int Calls_Per_Block = 1000;

void time_next_calls(benchmark::State& state, Pixel_Kind kind) {
    const VT_Rendition rendition;
    const Next_Sinks next(*forwarding_target().renderer, &rendition);
    const std::uint8_t index8_pixels[32] = {};
    const VT_RGB32 rgb32_pixels[32] = {};
    time_drawing(state, Calls_Per_Block, 0, [&] {
        for (int i = 0; i < Calls_Per_Block; ++i) {
            const VT_DCI_Point start{i & 1023, 7};
            const VT_DCI_Point end{start.x + 31, 7};
            if (kind == Pixel_Kind::index8) {
                next.index8(start, end, 32, index8_pixels);
            } else {
                next.rgb32(start, end, 128, rgb32_pixels);
            }
        }
    });
}

}  // namespace

void register_forwarder_benchmarks() {
    for (const Image_Size size : Image_Sizes) {
        for (const Forwarder& forwarder : forwarders()) {
            for (const Layout layout : {Layout::long_runs, Layout::sprite_runs, Layout::even_runs}) {
                const auto time = [&forwarder, size, layout](benchmark::State& state, Level_Choice level) {
                    const Image_Job job = whole_image(forwarder.kind, size, layout);
                    state.counters["runs"] = static_cast<double>(recorded_runs(forwarder, size, layout, job).size());
                    CTarnwick& self = *forwarding_target().renderer;
                    const std::int64_t pixels = size.pixels();
                    time_at_level(state, level, pixels, pixels * pixel_bytes(forwarder.kind),
                                  [&] { forwarder.call(self, job); });
                };
                add_at_every_level(forwarder.name, layout_name(layout), size.name(), time);
                add_benchmark(forwarder.name, layout_name(layout), size.name(), "calls_and_memcpy",
                              [&forwarder, size, layout](benchmark::State& state) {
                                  time_calls_and_memcpy(state, forwarder, size, layout);
                              });
            }
        }
    }
    add_benchmark("call_next", "index8", "-", "null_renderer",
                  [](benchmark::State& state) { time_next_calls(state, Pixel_Kind::index8); });
    add_benchmark("call_next", "rgb32", "-", "null_renderer",
                  [](benchmark::State& state) { time_next_calls(state, Pixel_Kind::rgb32); });
}

}  // namespace tarnwick_bench
