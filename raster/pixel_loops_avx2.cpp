#include "raster/lanes_avx2.h"
#include "raster/lanes_sse41.h"
#include "raster/simd_loop_table.h"
#include "raster/simd_pixel_loops.h"

namespace tarnwick {

constinit const Pixel_Loops avx2_pixel_loops = simd_pixel_loops<Avx2_Lanes, Sse41_Lanes>();

}  // namespace tarnwick
