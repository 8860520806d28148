// The four forwarders, into a next renderer that does nothing. As with the
// writers, each job is timed at every level through the forwarder's walk
// driven by that level's row loops, and through the CTarnwick member at the
// level chosen at run time ("renderer"). The counter "runs" is the number of
// calls on the next renderer per image, and call_next/... times one such
// call, so the cost of the calls can be told apart from the run scanning.
#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

#include "image_job.h"
#include "raster/forwarding.h"
#include "raster/highlight_pattern.h"
#include "raster/next_renderer_calls.h"
#include "raster/runs.h"
#include "targets.h"
#include "timing.h"

namespace tarnwick_bench {
namespace {

using tarnwick::Pixel_Loops;

constexpr std::size_t Longest_Index8_Run = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t Longest_RGB32_Run = std::numeric_limits<std::int32_t>::max() / 4;

VT_DCI_Point at(std::int64_t x, std::int64_t y) noexcept {
    return VT_DCI_Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

// The forwarders' walks with the row loops of one level, step for step as
// in raster/index8_forwarder.cpp and raster/rgb32_forwarder.cpp (which take
// their loops from pixel_loops() and so cannot be given a level). Each row
// is cut into runs by for_each_run; a highlighted row is first substituted
// into a scratch row, segment by segment, and its runs point into it.
void index8_runs_at(const Pixel_Loops& loops, CTarnwick& self, const Image_Job& job) {
    for (std::int64_t k = 0; k < job.size.height; ++k) {
        const std::uint8_t* row = job.row<std::uint8_t>(k);
        const std::int64_t y = job.start.y - k;
        tarnwick::for_each_run(
            job.width(), Longest_Index8_Run,
            [&](std::size_t i, std::size_t n) { return loops.index8_find_drawable(row + i, n, Magic); },
            [&](std::size_t i, std::size_t n) { return loops.index8_find_transparent(row + i, n, Magic); },
            [&](std::size_t first, std::size_t last) {
                const VT_DCI_Point run_start = at(job.start.x + std::int64_t(first), y);
                const VT_DCI_Point run_end = at(job.start.x + std::int64_t(last) - 1, y);
                tarnwick::call_next_index8(self, &job.rendition, &run_start, &run_end,
                                           static_cast<std::int32_t>(last - first), row + first);
            });
    }
}

void index8_highlighted_at(const Pixel_Loops& loops, CTarnwick& self, const Image_Job& job) {
    std::uint8_t scratch[Scratch_Row_Pixels];
    for (std::int64_t k = 0; k < job.size.height; ++k) {
        const std::uint8_t* row = job.row<std::uint8_t>(k);
        const std::int64_t y = job.start.y - k;
        const std::uint32_t row_word = tarnwick::row_word_at(job.start, k);
        for (std::int64_t segment = 0; segment < job.size.width; segment += Scratch_Row_Pixels) {
            const std::uint8_t* source = row + segment;
            const auto count = static_cast<std::size_t>(std::min<std::int64_t>(Scratch_Row_Pixels, job.size.width - segment));
            const std::uint32_t column_phase = forwarder_column_phase(std::int64_t{job.start.x} + segment);
            loops.index8_row_substitute(source, scratch, count, row_word, column_phase, self.highlight_palette);
            tarnwick::for_each_run(
                count, Scratch_Row_Pixels,
                [&](std::size_t i, std::size_t n) { return loops.index8_find_drawable(source + i, n, Magic); },
                [&](std::size_t i, std::size_t n) { return loops.index8_find_transparent(source + i, n, Magic); },
                [&](std::size_t first, std::size_t last) {
                    const VT_DCI_Point run_start = at(job.start.x + segment + std::int64_t(first), y);
                    const VT_DCI_Point run_end = at(job.start.x + segment + std::int64_t(last) - 1, y);
                    tarnwick::call_next_index8(self, &job.rendition, &run_start, &run_end, 0, scratch + first);
                });
        }
    }
}

void rgb32_runs_at(const Pixel_Loops& loops, CTarnwick& self, const Image_Job& job) {
    bool any_transparent = false;
    for (std::int64_t k = 0; k < job.size.height && !any_transparent; ++k)
        any_transparent = loops.rgb32_find_transparent(job.row<VT_RGB32>(k), job.width()) != job.width();
    if (!any_transparent) {
        tarnwick::call_next_rgb32(self, &job.rendition, &job.start, &job.end, job.row_step, job.first_pixel<VT_RGB32>());
        return;
    }
    for (std::int64_t k = 0; k < job.size.height; ++k) {
        const VT_RGB32* row = job.row<VT_RGB32>(k);
        const std::int64_t y = job.start.y - k;
        tarnwick::for_each_run(
            job.width(), Longest_RGB32_Run,
            [&](std::size_t i, std::size_t n) { return loops.rgb32_find_drawable(row + i, n); },
            [&](std::size_t i, std::size_t n) { return loops.rgb32_find_transparent(row + i, n); },
            [&](std::size_t first, std::size_t last) {
                const VT_DCI_Point run_start = at(job.start.x + std::int64_t(first), y);
                const VT_DCI_Point run_end = at(job.start.x + std::int64_t(last) - 1, y);
                tarnwick::call_next_rgb32(self, &job.rendition, &run_start, &run_end,
                                          static_cast<std::int32_t>(4 * (last - first)), row + first);
            });
    }
}

void rgb32_highlighted_at(const Pixel_Loops& loops, CTarnwick& self, const Image_Job& job) {
    VT_RGB32 scratch[Scratch_Row_Pixels];
    for (std::int64_t k = 0; k < job.size.height; ++k) {
        const VT_RGB32* row = job.row<VT_RGB32>(k);
        const std::int64_t y = job.start.y - k;
        const std::uint32_t row_word = tarnwick::row_word_at(job.start, k);
        for (std::int64_t segment = 0; segment < job.size.width; segment += Scratch_Row_Pixels) {
            const VT_RGB32* source = row + segment;
            const auto count = static_cast<std::size_t>(std::min<std::int64_t>(Scratch_Row_Pixels, job.size.width - segment));
            const std::uint32_t column_phase = forwarder_column_phase(std::int64_t{job.start.x} + segment);
            loops.rgb32_row_substitute(source, scratch, count, row_word, column_phase);
            tarnwick::for_each_run(
                count, Scratch_Row_Pixels,
                [&](std::size_t i, std::size_t n) { return loops.rgb32_find_drawable(source + i, n); },
                [&](std::size_t i, std::size_t n) { return loops.rgb32_find_transparent(source + i, n); },
                [&](std::size_t first, std::size_t last) {
                    const VT_DCI_Point run_start = at(job.start.x + segment + std::int64_t(first), y);
                    const VT_DCI_Point run_end = at(job.start.x + segment + std::int64_t(last) - 1, y);
                    tarnwick::call_next_rgb32(self, &job.rendition, &run_start, &run_end, 0, scratch + first);
                });
        }
    }
}

using Level_Walk = void (*)(const Pixel_Loops&, CTarnwick&, const Image_Job&);
using Member_Call = void (*)(CTarnwick&, const Image_Job&);

struct Forwarder {
    const char* name;
    Pixel_Kind kind;
    Level_Walk walk;
    Member_Call call;
};

const std::vector<Forwarder>& forwarders() {
    static const std::vector<Forwarder> all{
        {"forward_index8_runs", Pixel_Kind::index8, index8_runs_at,
         [](CTarnwick& r, const Image_Job& j) {
             r.forward_index8_runs(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<std::uint8_t>());
         }},
        {"forward_index8_highlighted", Pixel_Kind::index8, index8_highlighted_at,
         [](CTarnwick& r, const Image_Job& j) {
             r.forward_index8_highlighted(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<std::uint8_t>());
         }},
        {"forward_rgb32_runs", Pixel_Kind::rgb32, rgb32_runs_at,
         [](CTarnwick& r, const Image_Job& j) {
             r.forward_rgb32_runs(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<VT_RGB32>());
         }},
        {"forward_rgb32_highlighted", Pixel_Kind::rgb32, rgb32_highlighted_at,
         [](CTarnwick& r, const Image_Job& j) {
             r.forward_rgb32_highlighted(&j.rendition, &j.start, &j.end, j.row_step, j.first_pixel<VT_RGB32>());
         }},
    };
    return all;
}

Image_Job job_for(Pixel_Kind kind, Image_Size size, Layout layout) {
    if (kind == Pixel_Kind::index8) return whole_image(size, index8_image(size, layout).data());
    return whole_image(size, rgb32_image(size, layout).data());
}

// Runs of drawable pixels in an image, each row cut on its own: the calls
// a plain forwarder makes (a highlighted one makes at most one more per
// scratch-row boundary inside a row). Counted once per image.
std::int64_t run_count(Pixel_Kind kind, Image_Size size, Layout layout, const Image_Job& job) {
    static std::map<std::tuple<int, int, int>, std::int64_t> counts;
    const auto key = std::make_tuple(static_cast<int>(kind), size.width * 65536 + size.height, static_cast<int>(layout));
    if (const auto found = counts.find(key); found != counts.end()) return found->second;
    std::int64_t runs = 0;
    for (std::int64_t k = 0; k < job.size.height; ++k) {
        bool inside = false;
        for (std::size_t i = 0; i < job.width(); ++i) {
            const bool drawable = kind == Pixel_Kind::index8 ? job.row<std::uint8_t>(k)[i] != Magic
                                                             : job.row<VT_RGB32>(k)[i].a != 0;
            runs += drawable && !inside;
            inside = drawable;
        }
    }
    counts.emplace(key, runs);
    return runs;
}

std::int64_t pixel_bytes(Pixel_Kind kind) noexcept { return kind == Pixel_Kind::index8 ? 1 : 4; }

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
                tarnwick::call_next_index8(self, &rendition, &start, &end, 32, index8_pixels);
            } else {
                tarnwick::call_next_rgb32(self, &rendition, &start, &end, 128, rgb32_pixels);
            }
        }
    });
}

}  // namespace

void register_forwarder_benchmarks() {
    for (const Image_Size size : Image_Sizes) {
        for (const Forwarder& forwarder : forwarders()) {
            for (const Layout layout : {Layout::long_runs, Layout::sprite_runs}) {
                const std::int64_t pixels = size.pixels();
                const std::int64_t bytes = pixels * pixel_bytes(forwarder.kind);
                const auto prepare = [&forwarder, size, layout](benchmark::State& state) {
                    const Image_Job job = job_for(forwarder.kind, size, layout);
                    state.counters["runs"] = static_cast<double>(run_count(forwarder.kind, size, layout, job));
                    return job;
                };
                for (const tarnwick::Instruction_Set level : offered_levels()) {
                    add_benchmark(forwarder.name, layout_name(layout), size.name(), tarnwick::instruction_set_name(level),
                                  [&forwarder, prepare, level, pixels, bytes](benchmark::State& state) {
                                      const Image_Job job = prepare(state);
                                      CTarnwick& self = *forwarding_target().renderer;
                                      const Pixel_Loops& loops = *tarnwick::pixel_loops_for(level);
                                      time_drawing(state, pixels, bytes, [&] { forwarder.walk(loops, self, job); });
                                  });
                }
                add_benchmark(forwarder.name, layout_name(layout), size.name(), "renderer",
                              [&forwarder, prepare, pixels, bytes](benchmark::State& state) {
                                  const Image_Job job = prepare(state);
                                  CTarnwick& self = *forwarding_target().renderer;
                                  state.SetLabel(tarnwick::instruction_set_name(tarnwick::selected_instruction_set()));
                                  time_drawing(state, pixels, bytes, [&] { forwarder.call(self, job); });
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
