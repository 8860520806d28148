#pragma once

#include <cstdint>

#include "vexa/contour.h"
#include "vexa/image.h"

namespace vexa_detail {

// Fills a 1-bit raster whose pixel (i, j) is device pixel (origin_x + i,
// origin_y + j): the bit is clear where the pixel's centre lies inside the
// union of the contours under the non-zero winding rule, set elsewhere.
// No contour data clears nothing: every bit ends set.
void rasterize_contours(VT_Image& raster, std::int32_t origin_x, std::int32_t origin_y,
                        const VT_Contour_Data* contours);

}  // namespace vexa_detail
