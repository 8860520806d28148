#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/random_cases.h"

namespace tarnwick_test {

// Runs check(random) -> ::testing::AssertionResult for every seed of
// case_range(full), each with its own Random_Case, and stops at the first
// failing case with its seed in the message.
template <class Check> void run_seeded_cases(std::uint64_t full, const Check& check) {
    const Seed_Range range = case_range(full);
    for (std::uint64_t seed = range.first; seed < range.first + range.count; ++seed) {
        Random_Case random(seed);
        const ::testing::AssertionResult result = check(random);
        if (!result) {
            ADD_FAILURE() << "case " << seed << ": " << result.message()
                          << "\n  rerun it alone with TARNWICK_SEED=" << seed;
            return;
        }
    }
}

// The name of a shard's case in test names: "Shard3Of8".
inline std::string shard_name(const ::testing::TestParamInfo<int>& info) {
    return "Shard" + std::to_string(info.param + 1) + "Of" + std::to_string(Case_Shards);
}

}  // namespace tarnwick_test
