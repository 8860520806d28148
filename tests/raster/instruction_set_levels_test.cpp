// Every writer and forwarder, run whole at every instruction-set level this
// CPU offers, and every writer in bands on several threads, gives byte for
// byte what it gives with the scalar loops on one thread: the colour
// buffer's memory for the writers, the calls on the next renderer (points,
// row steps, pointers, pixels) for the forwarders.
//
// 205,000 cases in optimised builds, so that each routine, the forwarders
// too, runs more than 200,000 (TARNWICK_CASES sets the number);
// TARNWICK_SEED=n reruns case n alone.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "raster/instruction_sets.h"
#include "support/seeded_cases.h"
#include "white_box/level_restorer.h"
#include "white_box/reported_levels.h"
#include "white_box/routine_runner.h"

namespace tarnwick_test {
namespace {

// Short buffers: the loops run along rows, so width and row phases matter
// and many rows add little.
constexpr Case_Limits Level_Case_Limits{64, 8};

class InstructionSetLevels : public testing::TestWithParam<int> {};

TEST_P(InstructionSetLevels, EveryWriterAndForwarderMatchesTheScalarLoops) {
    // Every level the CPU has must be offered, so that none is left out
    // unnoticed.
    for (const auto level : target_simd_instruction_sets()) {
        const std::string fault = missing_level_fault(level);
        ASSERT_EQ(fault, "");
    }
    std::vector<tarnwick::Instruction_Set> levels = tarnwick::offered_instruction_sets();
    levels.erase(levels.begin());  // scalar, the reference
    if (levels.empty()) GTEST_SKIP() << "this CPU offers the scalar loops only";
    const Seed_Range seeds = shard_seeds(GetParam(), 205000);
    if (seeds.count == 0) GTEST_SKIP() << "no case in this shard";
    const Level_Restorer restore_level;
    std::vector<Lent_Workers> workers = lent_workers_for_bands();

    std::array<std::uint64_t, All_Routines.size()> runs{};
    int failures = 0;
    for (std::uint64_t seed = seeds.first; seed < seeds.first + seeds.count && failures < 10; ++seed) {
        Guarded_Case guarded(make_image_case(seed, Level_Case_Limits));
        for (std::size_t r = 0; r < All_Routines.size(); ++r) {
            const Routine routine = All_Routines[r];
            if (!guarded.applies(routine)) continue;
            tarnwick::select_instruction_set_for_testing(tarnwick::scalar_instruction_set);
            note_running_case(seed, routine_name(routine), "scalar");
            const Routine_Outcome reference = guarded.run(routine);
            for (const tarnwick::Instruction_Set level : levels) {
                tarnwick::select_instruction_set_for_testing(level);
                note_running_case(seed, routine_name(routine), tarnwick::instruction_set_name(level));
                const std::string difference = guarded.difference(routine, reference, guarded.run(routine));
                if (!difference.empty()) {
                    ADD_FAILURE() << "case " << seed << " (rerun with TARNWICK_SEED=" << seed << "), "
                                  << routine_name(routine) << ": " << tarnwick::instruction_set_name(level)
                                  << " against scalar: " << difference;
                    ++failures;
                }
            }
            if (is_writer(routine)) {
                for (const std::string& message : banded_differences(guarded, routine, reference, workers, seed,
                                                                     tarnwick::instruction_set_name(levels.back()))) {
                    ADD_FAILURE() << message << " (against scalar on one thread)";
                    ++failures;
                }
            }
            ++runs[r];
        }
    }
    std::string compared;
    for (const tarnwick::Instruction_Set level : levels)
        compared += std::string(" ") + tarnwick::instruction_set_name(level);
    for (std::size_t r = 0; r < All_Routines.size(); ++r)
        std::printf("%-32s %llu cases, each at%s against scalar\n", routine_name(All_Routines[r]).c_str(),
                    static_cast<unsigned long long>(runs[r]), compared.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shards, InstructionSetLevels, testing::Range(0, Case_Shards), shard_name);

}  // namespace
}  // namespace tarnwick_test
