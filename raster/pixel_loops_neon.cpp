#include "raster/lanes_neon.h"
#include "raster/simd_loop_table.h"
#include "raster/simd_pixel_loops.h"

namespace tarnwick {

constinit const Pixel_Loops neon_pixel_loops = simd_pixel_loops<Neon_Lanes, Neon_Lanes>();

}  // namespace tarnwick
