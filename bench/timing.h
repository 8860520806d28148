#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "allocation_count.h"
#include "raster/instruction_sets.h"

// How every benchmark of this program is named, timed and registered.
namespace tarnwick_bench {

// Draws once untimed (first touches, a peer's first-use set-up such as
// SDL's blit map or RLE encoding), then as the timed loop. Reports `items`
// per drawing (pixels, or images for sprites) and `bytes` (the destination
// bytes), and fails the benchmark when the timed loop allocated.
template <class Draw> void time_drawing(benchmark::State& state, std::int64_t items, std::int64_t bytes, Draw draw) {
    draw();
    const std::int64_t before = allocations_so_far();
    for (auto _ : state) {
        draw();
        benchmark::ClobberMemory();
    }
    if (allocations_so_far() != before) state.SkipWithError("the timed loop allocated");
    state.SetItemsProcessed(state.iterations() * items);
    state.SetBytesProcessed(state.iterations() * bytes);
}

// An instruction-set level to select, or none for the level chosen at run
// time.
using Level_Choice = std::optional<tarnwick::Instruction_Set>;

// time_drawing with `level` selected for the whole process, the level chosen
// at run time put back afterwards; without a level, at the level chosen at
// run time, which becomes the benchmark's label.
template <class Draw>
void time_at_level(benchmark::State& state, Level_Choice level, std::int64_t items, std::int64_t bytes, Draw draw) {
    const tarnwick::Instruction_Set chosen = tarnwick::selected_instruction_set();
    if (level) {
        tarnwick::select_instruction_set_for_testing(*level);
    } else {
        state.SetLabel(tarnwick::instruction_set_name(chosen));
    }
    time_drawing(state, items, bytes, draw);
    tarnwick::select_instruction_set_for_testing(chosen);
}

// Every benchmark is named job/layout/size/implementation, which
// bench/report.py reads back: the job is what is drawn (a writer's or
// forwarder's name, or a reference's), the implementation who draws it.
template <class Body> void add_benchmark(const std::string& job, const std::string& layout, const std::string& size,
                                         const std::string& implementation, Body body) {
    const std::string name = job + "/" + layout + "/" + size + "/" + implementation;
    benchmark::RegisterBenchmark(name.c_str(), std::move(body));
}

// Registers job/layout/size/<level> for every level offered, then
// job/layout/size/renderer; each runs time(state, level), the level null for
// the renderer's own choice (see time_at_level).
template <class Time>
void add_at_every_level(const std::string& job, const std::string& layout, const std::string& size, Time time) {
    for (const tarnwick::Instruction_Set level : tarnwick::offered_instruction_sets()) {
        add_benchmark(job, layout, size, tarnwick::instruction_set_name(level),
                      [time, level](benchmark::State& state) { time(state, level); });
    }
    add_benchmark(job, layout, size, "renderer", [time](benchmark::State& state) { time(state, Level_Choice{}); });
}

void register_writer_benchmarks();
void register_forwarder_benchmarks();
void register_sprite_benchmarks();
void register_baseline_benchmarks();
void register_sdl_benchmarks();
void register_pixman_benchmarks();
void register_mask_build_benchmarks();
void register_sprite_cost_benchmarks();
void register_thread_benchmarks();

}  // namespace tarnwick_bench
