#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick_bench {

// The plain Index8 row loop in the form g++ -O3 vectorises by itself: every
// pixel is stored, the destination's own byte where the index is magic, so
// the loop has neither a branch nor a conditional store. Single-threaded it
// gives the same bytes as the writer's loop. The comparison is made on
// bytes, which is exact because a magic outside 0 .. 255 matches nothing.
inline void index8_row_select(const std::uint8_t* src, std::uint8_t* dst, std::size_t count,
                              std::int32_t magic) noexcept {
    if (magic < 0 || magic > 255) {
        for (std::size_t i = 0; i < count; ++i) dst[i] = src[i];
        return;
    }
    const auto key = static_cast<std::uint8_t>(magic);
    for (std::size_t i = 0; i < count; ++i) dst[i] = src[i] != key ? src[i] : dst[i];
}

// index8_row_select built with -O3 alone (SSE2, the x86-64 baseline; on
// aarch64 Advanced SIMD) and, on x86-64 only, with -O3 -mavx2.
void autovec_index8_row_sse2(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic);
void autovec_index8_row_avx2(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic);

}  // namespace tarnwick_bench
