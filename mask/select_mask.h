#pragma once

#include <cstdint>

#include "mask/mask_cache.h"

namespace tarnwick {

// The clip mask of `clip_contours` for a window of width x height at the
// device origin, found in `cache` or built into it, and left at its head;
// null when the contours hold no contour data or no mask could be made.
// The common case, the contours of the image before, makes no host call.
const Frame_Buffer_Mask* select_mask(Mask_Cache_Data& cache, const VT_Contour_Set& clip_contours, std::int32_t width,
                                     std::int32_t height);

}  // namespace tarnwick
