#pragma once

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace tarnwick_test
