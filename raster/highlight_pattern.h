#pragma once

#include <array>
#include <cstdint>

namespace tarnwick {

// Two one-pixel diagonals repeating every 32 pixels: row r marks columns r
// and 31 - r.
inline constexpr std::array<std::uint32_t, 32> Highlight_Pattern = [] {
    std::array<std::uint32_t, 32> rows{};
    for (std::uint32_t r = 0; r < 32; ++r) rows[r] = (1u << r) | (1u << (31 - r));
    return rows;
}();

// The pattern test of every highlighted loop. Coordinates are device rows and
// columns, 64 bits wide so that a loop may pass its start point plus an image
// offset; only their low five bits matter.

// The row phase of device row y: its low five bits, also for negative y.
constexpr std::uint32_t pattern_row_phase(std::int64_t y) noexcept { return static_cast<std::uint32_t>(y & 31); }
constexpr std::uint32_t pattern_row_word(std::int64_t y) noexcept { return Highlight_Pattern[pattern_row_phase(y)]; }

// Column phase of device column x in the loops that write into the colour
// buffer.
constexpr std::uint32_t writer_column_phase(std::int64_t x) noexcept { return static_cast<std::uint32_t>(x & 31); }
// Column phase of device column x in the loops that forward runs: their
// column counter starts one column to the left.
constexpr std::uint32_t forwarder_column_phase(std::int64_t x) noexcept {
    return static_cast<std::uint32_t>((x - 1) & 31);
}

constexpr bool is_pattern_pixel(std::uint32_t row_word, std::uint32_t column_phase) noexcept {
    return (row_word & (1u << (column_phase & 31u))) != 0;
}

}  // namespace tarnwick
