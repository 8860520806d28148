#pragma once

#include <cstdint>

#include "vexa/color.h"

namespace tarnwick {

// True when no pixel of the rows has alpha 0; also for no rows or no columns.
bool has_no_transparent_pixel(std::int64_t row_count, std::int64_t row_width, std::int32_t row_step,
                              const VT_RGB32* pixels);

// The count and packing that go with every RGB32 image a forwarder passes on.
inline constexpr std::int32_t forwarded_rgb32_count = 256;
inline constexpr VT_Packing forwarded_rgb32_packing{{3, 0, 1, 2}};

// Highlighted rows are substituted in a scratch row of this many pixels; a
// wider row is handled in segments of this width.
inline constexpr std::int32_t scratch_row_pixels = 2048;

}  // namespace tarnwick
