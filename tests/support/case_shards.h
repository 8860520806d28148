#pragma once

#include <cstdint>

#include "raster/pixel_loops.h"
#include "support/guarded_cases.h"

// White-box helpers for the large seeded suites, which split their cases
// into shards that CTest runs side by side.
namespace tarnwick_test {

inline constexpr int Case_Shards = 8;

struct Seed_Range {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// Shard `shard` of `total` cases: seeds are numbered from 0 across shards.
// With TARNWICK_CASE_SEED set, shard 0 runs that seed alone and the others
// none.
inline Seed_Range shard_seeds(int shard, std::uint64_t total) {
    std::uint64_t seed = 0;
    if (single_seed("TARNWICK_CASE_SEED", seed)) return shard == 0 ? Seed_Range{seed, 1} : Seed_Range{};
    const auto n = static_cast<std::uint64_t>(Case_Shards);
    const auto s = static_cast<std::uint64_t>(shard);
    const std::uint64_t first = total * s / n;
    return {first, total * (s + 1) / n - first};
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
