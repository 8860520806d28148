#pragma once

#include <cstdint>

#include "raster/pixel_loops.h"
#include "support/random_cases.h"

// White-box helpers for the large seeded suites, which split their cases
// into shards that CTest runs side by side.
namespace tarnwick_test {

inline constexpr int Case_Shards = 8;

struct Seed_Range {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// Shard `shard` of the seeds case_range(full) gives: TARNWICK_CASES sets
// their number, fewer run in slow builds, and with TARNWICK_SEED set one
// shard runs that seed alone and the others none.
inline Seed_Range shard_seeds(int shard, std::uint64_t full) {
    const tarnwick::testing::Case_Range range = tarnwick::testing::case_range(full);
    const auto n = static_cast<std::uint64_t>(Case_Shards);
    const auto s = static_cast<std::uint64_t>(shard);
    const std::uint64_t first = range.first + range.count * s / n;
    return {first, range.first + range.count * (s + 1) / n - first};
}

// Puts the process's instruction-set level back as it found it.
class Level_Restorer {
public:
    Level_Restorer() noexcept : level_(tarnwick::selected_instruction_set()) {}
    ~Level_Restorer() { tarnwick::select_instruction_set_for_testing(level_); }
    Level_Restorer(const Level_Restorer&) = delete;
    Level_Restorer& operator=(const Level_Restorer&) = delete;

private:
    tarnwick::Instruction_Set level_;
};

}  // namespace tarnwick_test
