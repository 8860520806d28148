#pragma once

#include <cstdint>

#include "vexa/contour.h"
#include "vexa/image.h"

namespace vexa_detail {

// Fills a 1-bit raster whose pixel (i, j) is device pixel (origin_x + i,
// origin_y + j): the bit is clear where the pixel's centre lies inside the
// union of the contours under the non-zero winding rule, set elsewhere (the
// padding bits after the last pixel of a row included). A centre exactly on
// an edge may fall either way. Contours with fewer than three points, or with
// a coordinate that is not finite, enclose nothing. No contour data clears
// nothing: every bit ends set.
//
// A scanline fill: the cost is the raster's size plus the rows each edge
// spans, whatever the coordinates; edges wholly left of the raster cost one
// step each, edges wholly outside it otherwise nothing.
//
// With Raster_Start::every_bit_set the caller vouches that every bit of the
// raster is set already, and only the bits inside the contours are written;
// otherwise each row is set in full just before its spans are cleared, so
// the row is written while it is in cache rather than in a pass of its own.
//
// False when there is no memory for the edge lists: every bit is then set.
enum class Raster_Start { unknown, every_bit_set };
bool rasterize_contours(VT_Image& raster, std::int32_t origin_x, std::int32_t origin_y, const VT_Contour_Data* contours,
                        Raster_Start start = Raster_Start::unknown);

}  // namespace vexa_detail
