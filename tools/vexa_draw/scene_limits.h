#pragma once

#include <cstdint>

namespace vexa_draw {

// The largest window side a scene may ask for.
inline constexpr std::int32_t window_limit = 16384;

// The widest image rows whose row step (1 or 4 bytes a pixel) still fits in
// the 32-bit row step argument of the image actions.
inline constexpr std::int64_t index8_row_limit = INT32_MAX;
inline constexpr std::int64_t rgb32_row_limit = INT32_MAX / 4;

// The most pixels a PNG image in a scene may have: as many as the largest
// window, so that a small file cannot ask for more memory than a window does.
inline constexpr std::int64_t png_pixel_limit = std::int64_t{window_limit} * window_limit;

}  // namespace vexa_draw
