#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "allocation_count.h"
#include "raster/pixel_loops.h"

// How every benchmark of this program is named, timed and registered.
namespace tarnwick_bench {

// Draws once untimed (first touches, a peer's first-use set-up such as
// SDL's blit map or RLE encoding), then as the timed loop. Reports `items`
// per drawing (pixels, or images for sprites) and `bytes` (the destination
// bytes), and fails the benchmark when the timed loop allocated.
template <class Draw>
void time_drawing(benchmark::State& state, std::int64_t items, std::int64_t bytes, Draw draw) {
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

// Every benchmark is named job/layout/size/implementation, which
// bench/report.py reads back: the job is what is drawn (a writer's or
// forwarder's name, or a reference's), the implementation who draws it.
template <class Body>
void add_benchmark(const std::string& job, const std::string& layout, const std::string& size,
                   const std::string& implementation, Body body) {
    const std::string name = job + "/" + layout + "/" + size + "/" + implementation;
    benchmark::RegisterBenchmark(name.c_str(), std::move(body));
}

// The instruction-set levels this CPU and build offer, scalar first.
std::vector<tarnwick::Instruction_Set> offered_levels();

void register_writer_benchmarks();
void register_forwarder_benchmarks();
void register_sprite_benchmarks();
void register_baseline_benchmarks();
void register_sdl_benchmarks();
void register_pixman_benchmarks();

}  // namespace tarnwick_bench
