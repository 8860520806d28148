// Builds for architectures without SIMD loops of their own run the scalar
// loops alone.
#include "raster/simd_pixel_loops.h"

namespace tarnwick {

const Pixel_Loops* offered_simd_loops(Instruction_Set) noexcept { return nullptr; }

}  // namespace tarnwick
