// Every writer and forwarder, at every instruction-set level, and every
// writer also in bands on several threads, on random rectangles partly or
// wholly outside the colour buffer and the mask, with buffers, sources and masks against inaccessible pages: a read or
// write past them faults, and a stray write anywhere else shows in the byte-for-byte comparison with the reference
// model (canary bytes and the source and mask memory included).
//
// 102,000 cases in optimised builds, so that the forwarders too see more
// than 100,000 (TARNWICK_CASES sets the number); TARNWICK_SEED=n reruns case
// n alone.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "raster/instruction_sets.h"
#include "support/seeded_cases.h"
#include "white_box/level_restorer.h"
#include "white_box/routine_runner.h"

namespace tarnwick_test {
namespace {

class GuardPages : public testing::TestWithParam<int> {};

TEST_P(GuardPages, WritersAndForwardersTouchNothingOutsideTheirRectangles) {
    const Seed_Range seeds = shard_seeds(GetParam(), 102000);
    if (seeds.count == 0) GTEST_SKIP() << "no case in this shard";
    const auto levels = tarnwick::offered_instruction_sets();
    const Level_Restorer restore_level;
    std::vector<Lent_Workers> workers = lent_workers_for_bands();

    std::array<std::uint64_t, All_Routines.size()> runs{};
    int failures = 0;
    for (std::uint64_t seed = seeds.first; seed < seeds.first + seeds.count && failures < 10; ++seed) {
        Guarded_Case guarded(make_image_case(seed));
        for (std::size_t r = 0; r < All_Routines.size(); ++r) {
            const Routine routine = All_Routines[r];
            if (!guarded.applies(routine)) continue;
            const Routine_Outcome expected = guarded.expected(routine);
            for (const tarnwick::Instruction_Set level : levels) {
                tarnwick::select_instruction_set_for_testing(level);
                note_running_case(seed, routine_name(routine), tarnwick::instruction_set_name(level));
                const std::string difference = guarded.difference(routine, expected, guarded.run(routine));
                if (!difference.empty()) {
                    ADD_FAILURE() << "case " << seed << " (rerun with TARNWICK_SEED=" << seed << "), "
                                  << routine_name(routine) << ", " << tarnwick::instruction_set_name(level)
                                  << " loops: " << difference;
                    ++failures;
                }
            }
            // The writers once more in bands on several threads, at the last
            // level: the bands must together write what one walk writes.
            if (is_writer(routine)) {
                for (const std::string& message : banded_differences(guarded, routine, expected, workers, seed,
                                                                     tarnwick::instruction_set_name(levels.back()))) {
                    ADD_FAILURE() << message;
                    ++failures;
                }
            }
            ++runs[r];
        }
    }

    for (std::size_t r = 0; r < All_Routines.size(); ++r)
        std::printf("%-32s %llu rectangles x %zu levels\n", routine_name(All_Routines[r]).c_str(),
                    static_cast<unsigned long long>(runs[r]), levels.size());
    // Every writer sees every case; the forwarders all but the few too big
    // to give pixels for.
    EXPECT_EQ(runs[0], seeds.count);
    EXPECT_GE(runs[First_Forwarder], seeds.count * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Shards, GuardPages, testing::Range(0, Case_Shards), shard_name);

}  // namespace
}  // namespace tarnwick_test
