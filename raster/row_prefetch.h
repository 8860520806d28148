#pragma once

// Asking for the destination of a row some rows before it is drawn. Files
// built for one instruction set include this; see simd_level_tables.h for
// why everything here has internal linkage.

#include <cstddef>
#include <cstdint>

namespace tarnwick {
namespace {

// Short rows of an image drawn at a new place, such as a sprite's, find
// their destination lines outside the near caches on every row, and the
// row's own work is too long for the processor to reach many rows ahead by
// itself: the blended RGB32 sprite spent three quarters of its time waiting
// for them. RGB32 rows of `min_bytes` to `max_bytes` ask for the lines of
// the row `rows_ahead` below. Longer rows keep the processor's own
// prefetching, which follows a row along its lines: rows of 256 bytes whose
// destination stayed in the cache measured slower with it; shorter ones
// measured no faster. Index8 rows are never asked for: a row of the 32-pixel
// Index8 sprite is short enough work for the processor to run ahead, and
// gained nothing, while the test alone cost every Index8 row 4 to 6
// instructions.
template <std::size_t Pixel_Bytes> struct Row_Prefetch {
    static constexpr bool used = Pixel_Bytes == 4;
    static constexpr std::size_t rows_ahead = 8;
    static constexpr std::size_t min_bytes = 64;
    static constexpr std::size_t max_bytes = 128;
    static constexpr std::size_t line_bytes = 64;

    explicit Row_Prefetch(std::size_t row_bytes) noexcept
        : bytes(used && row_bytes >= min_bytes && row_bytes <= max_bytes ? row_bytes : 0) {}

    // `used` again, as a constant: `bytes` is known only at run time, and
    // with it alone every Index8 row would still test it.
    bool active() const noexcept { return used && bytes != 0; }

    // Every line that holds a byte of [row, row + bytes): one address a
    // line along the row, and its last byte. Not noexcept: unoptimised
    // builds would give it the C++ personality routine, a symbol shared
    // with other objects.
    void fetch(const std::uint8_t* row) const {
        for (std::size_t b = 0; b < bytes; b += line_bytes) __builtin_prefetch(row + b, 1, 3);
        __builtin_prefetch(row + bytes - 1, 1, 3);
    }

    std::size_t bytes;
};

}  // namespace
}  // namespace tarnwick
