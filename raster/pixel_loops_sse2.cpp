#include "raster/lanes_sse2.h"
#include "raster/simd_loop_table.h"
#include "raster/simd_pixel_loops.h"

namespace tarnwick {

constinit const Pixel_Loops sse2_pixel_loops = simd_pixel_loops<Sse2_Lanes, Sse2_Lanes>();

}  // namespace tarnwick
