#include "raster/lanes_neon.h"
#include "raster/simd_level_tables.h"

namespace tarnwick {

static_assert(Lanes<Neon_Lanes>);

// Advanced SIMD is part of the aarch64 baseline: nothing more is needed.
extern constinit const Level_Tables neon_level_tables = simd_level_tables<Neon_Lanes, Neon_Lanes>(0);

}  // namespace tarnwick
