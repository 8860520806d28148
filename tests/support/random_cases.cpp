/*
 * Makes reproducible test data from a 64-bit seed. The constructor spreads the seed over the
 * generator's state with split_mix, and the values, rows, masks and palettes all come from next().
 * Each draw moves that shared state on, so the number and order of draws inside a method are part
 * of its result. case_range separately chooses which seeds a test runs, from the environment or
 * the kind of build.
 */
#include "support/random_cases.h"

#include <cstdlib>
#include <string>

namespace tarnwick_test {
namespace {

std::uint64_t split_mix(std::uint64_t& x) noexcept {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t rotate_left(std::uint64_t x, int k) noexcept { return (x << k) | (x >> (64 - k)); }

// Returns false and leaves value alone when the variable is unset or empty. Text that does not
// begin with a number makes std::stoull throw.
bool environment_number(const char* name, std::uint64_t& value) {
    const char* text = std::getenv(name);
    if (!text || !*text) return false;
    value = std::stoull(text);
    return true;
}

}  // namespace

Random_Case::Random_Case(std::uint64_t seed) noexcept : seed_(seed) {
    std::uint64_t x = seed;
    // xoshiro would return zeros for ever from an all-zero state. Successive split_mix results
    // differ from one another, so at most one of the four words can be zero, even for seed 0.
    for (auto& s : state_) s = split_mix(x);
}

// xoshiro256**
std::uint64_t Random_Case::next() noexcept {
    const std::uint64_t result = rotate_left(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotate_left(state_[3], 45);
    return result;
}

std::uint32_t Random_Case::below(std::uint32_t n) noexcept {
    // Scales the upper 32 bits of a draw to 0 .. n - 1 without a division: for n = 10 an upper
    // half of 0x80000000 gives 5. The product of two 32-bit values cannot overflow 64 bits.
    return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
}

std::size_t Random_Case::row_length() noexcept {
    const std::uint32_t kind = below(10);
    if (kind == 0) return below(41);
    if (kind == 1) return 301 + below(4200);
    return below(301);
}

std::int32_t Random_Case::magic_index() noexcept {
    switch (below(8)) {
    case 0: return -1;
    case 1: return 256;
    case 2: return 0;
    case 3: return 255;
    case 4: return 245;
    case 5: return static_cast<std::int32_t>(word());
    default: return byte();
    }
}

std::uint32_t Random_Case::pattern_row_word() noexcept {
    if (one_in(4)) return word();
    const std::uint32_t r = below(32);
    if (one_in(10)) return one_in(4) ? 0 : 1u << r;
    // r and 31 - r are never equal, since 31 is odd, so two bits are set: r = 3 gives bits 3 and
    // 28, 0x10000008.
    return (1u << r) | (1u << (31 - r));
}

std::uint8_t Random_Case::leaning_byte() noexcept {
    switch (below(4)) {
    case 0: return 0;
    case 1: return 255;
    default: return byte();
    }
}

std::vector<std::uint8_t> Random_Case::index_row(std::size_t n, std::int32_t magic) {
    // Without this test a magic of 256 would be cast to index 0 and favoured in the row.
    const bool magic_is_index = magic >= 0 && magic <= 255;
    // Odds of 1 draw a value for each pixel; odds of 8 give runs of about 8 pixels.
    const std::uint32_t run_odds = 1 + below(8);  // a new value once in run_odds pixels
    std::vector<std::uint8_t> row(n);
    std::uint8_t value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 || one_in(run_odds)) {
            value = magic_is_index && one_in(3) ? static_cast<std::uint8_t>(magic) : leaning_byte();
        }
        row[i] = value;
    }
    return row;
}

std::vector<VT_RGB32> Random_Case::rgb32_row(std::size_t n) {
    const std::uint32_t run_odds = 1 + below(8);
    std::vector<VT_RGB32> row(n);
    VT_RGB32 value{};
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 || one_in(run_odds)) {
            const std::uint32_t kind = below(3);
            const std::uint8_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : byte();
            // The braces fix the order of the three draws as r, g, b; function arguments in
            // parentheses would leave it to the compiler.
            value = VT_RGB32{leaning_byte(), leaning_byte(), leaning_byte(), alpha};
        }
        row[i] = value;
    }
    return row;
}

std::vector<std::uint8_t> Random_Case::bytes(std::size_t n) {
    std::vector<std::uint8_t> row(n);
    for (auto& b : row) b = byte();
    return row;
}

std::vector<std::uint8_t> Random_Case::mask_bytes(std::size_t n) {
    std::vector<std::uint8_t> mask(n, 0);
    const std::uint32_t mean_run = 1 + below(64);
    bool set = one_in(2);
    for (std::size_t bit = 0; bit < 8 * n; ++bit) {
        if (one_in(mean_run)) set = !set;
        // The leftmost pixel is the highest bit of its byte: bit 10 lies in byte 1 as 0x20.
        if (set) mask[bit >> 3] = static_cast<std::uint8_t>(mask[bit >> 3] | (0x80u >> (bit & 7)));
    }
    return mask;
}

std::vector<VT_Palette_Entry> Random_Case::palette_entries() {
    // Some palettes hold only a few distinct colours, so most searches tie.
    const bool few_colors = one_in(4);
    std::vector<VT_Palette_Entry> entries(256);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entry 0 has no earlier entry to repeat. With few colours a new one comes once in 16
        // entries, about 17 in the whole palette.
        const bool repeat = i > 0 && (few_colors ? !one_in(16) : one_in(4));
        entries[i].color = repeat ? entries[below(static_cast<std::uint32_t>(i))].color
                                  : VT_RGB32{leaning_byte(), leaning_byte(), leaning_byte(), byte()};
        entries[i].reserved = word();
    }
    return entries;
}

Seed_Range case_range(std::uint64_t full) {
    std::uint64_t seed = 0;
    // A single seed takes precedence over a case count, and neither is scaled down for slow
    // builds.
    if (environment_number("TARNWICK_SEED", seed)) return Seed_Range{seed, 1};
    std::uint64_t count = 0;
    if (environment_number("TARNWICK_CASES", count)) return Seed_Range{0, count};
    // Rounds up, so a small suite still runs in a slow build: 1 case stays 1, and 50 become 3.
    return Seed_Range{0, slow_build() ? (full + 19) / 20 : full};
}

// __has_feature is called in a nested #if because a preprocessor that lacks it could not parse the
// call, even beside a defined() test.
bool slow_build() noexcept {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(TARNWICK_UNOPTIMISED_BUILD)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

}  // namespace tarnwick_test
