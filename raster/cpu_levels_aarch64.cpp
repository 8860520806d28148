// The SIMD level of aarch64 builds. Advanced SIMD is part of the aarch64
// baseline, so every CPU that runs the module offers it and nothing is
// queried.
#include "raster/simd_pixel_loops.h"

namespace tarnwick {

const Pixel_Loops* offered_simd_loops(Instruction_Set level) noexcept {
    return level == Instruction_Set::neon ? &neon_pixel_loops : nullptr;
}

}  // namespace tarnwick
