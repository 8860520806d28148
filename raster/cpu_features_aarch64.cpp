// The CPU query of aarch64 builds. Advanced SIMD is part of the aarch64
// baseline, so the NEON level needs nothing more and nothing is queried.
#include "raster/cpu_features.h"

namespace tarnwick {

Cpu_Features cpu_features() noexcept { return 0; }

}  // namespace tarnwick
