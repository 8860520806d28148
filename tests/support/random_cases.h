#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vexa/color.h"

namespace tarnwick_test {

// A seeded source of test data. Case number = seed: the same seed gives the
// same data with every compiler and library, so one failing case can be
// rerun alone. Values lean towards the ones that decide the rules: 0, 255,
// the magic index, alphas 0 and 255, and runs of equal pixels.
class Random_Case {
public:
    explicit Random_Case(std::uint64_t seed) noexcept;

    std::uint64_t seed() const noexcept { return seed_; }

    std::uint64_t next() noexcept;
    // Uniform in 0 .. n - 1 (n > 0).
    std::uint32_t below(std::uint32_t n) noexcept;
    // True once in `in` times.
    bool one_in(std::uint32_t in) noexcept { return below(in) == 0; }
    std::uint8_t byte() noexcept { return static_cast<std::uint8_t>(next() >> 56); }
    std::uint32_t word() noexcept { return static_cast<std::uint32_t>(next() >> 32); }

    // A row length: mostly 0 .. 300, every tail length of every vector size
    // often; one row in ten short (0 .. 40), one in ten long (up to 4500).
    std::size_t row_length() noexcept;
    // A byte offset from 64-byte alignment, 0 .. 63.
    std::size_t misalignment() noexcept { return below(64); }
    // A magic index as a renderer may hold it: inside 0..255 (0, 245, 255
    // or any) or outside (-1, 256 or any 32-bit value).
    std::int32_t magic_index() noexcept;
    // A highlight row word: mostly a row of the pattern (bits r and 31 - r),
    // sometimes any 32 bits, sometimes one bit or none.
    std::uint32_t pattern_row_word() noexcept;

    // n indices, a third of them magic when it is an index, others leaning
    // to 0 and 255, often in runs.
    std::vector<std::uint8_t> index_row(std::size_t n, std::int32_t magic);
    // n pixels with alphas leaning to 0 and 255 and colour bytes to 0 and
    // 255, often in runs.
    std::vector<VT_RGB32> rgb32_row(std::size_t n);
    // Any n bytes.
    std::vector<std::uint8_t> bytes(std::size_t n);
    // Mask bytes whose bits come in runs of set and clear bits of random
    // lengths, from sparse to solid.
    std::vector<std::uint8_t> mask_bytes(std::size_t n);
    // 256 palette entries, some repeating earlier ones, so that searches
    // meet ties; reserved words are random.
    std::vector<VT_Palette_Entry> palette_entries();

private:
    std::uint8_t leaning_byte() noexcept;

    std::uint64_t seed_;
    std::uint64_t state_[4];
};

// A run of seeds: first .. first + count - 1.
struct Seed_Range {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// The seeds a test runs: 0 .. full - 1, scaled down in builds with a
// sanitizer or without optimisation. TARNWICK_CASES=n sets the count,
// TARNWICK_SEED=s runs case s alone.
Seed_Range case_range(std::uint64_t full);

// The large seeded suites split their cases into shards that CTest runs
// side by side.
inline constexpr int Case_Shards = 8;

// Shard `shard` of the seeds case_range(full) gives: with TARNWICK_SEED set
// one shard runs that seed alone and the others none.
inline Seed_Range shard_seeds(int shard, std::uint64_t full) {
    const Seed_Range range = case_range(full);
    const auto n = static_cast<std::uint64_t>(Case_Shards);
    const auto s = static_cast<std::uint64_t>(shard);
    const std::uint64_t first = range.first + range.count * s / n;
    return {first, range.first + range.count * (s + 1) / n - first};
}

// Whether this build runs slowly: sanitizers or no optimisation.
bool slow_build() noexcept;

}  // namespace tarnwick_test
