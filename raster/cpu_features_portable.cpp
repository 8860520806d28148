// Builds for architectures without SIMD levels of their own hold the scalar
// loops alone, which need nothing of the CPU.
#include "raster/cpu_features.h"

namespace tarnwick {

Cpu_Features cpu_features() noexcept { return 0; }

}  // namespace tarnwick
