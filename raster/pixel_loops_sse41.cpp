#include "raster/lanes_sse41.h"
#include "raster/simd_level_tables.h"

namespace tarnwick {

static_assert(Lanes<Sse41_Lanes>);

// Built with SSE4.1 (and with it SSSE3) and POPCNT.
extern constinit const Level_Tables sse41_level_tables = simd_level_tables<Sse41_Lanes, Sse41_Lanes>(
    cpu_feature::sse2 | cpu_feature::ssse3 | cpu_feature::sse41 | cpu_feature::popcnt);

}  // namespace tarnwick
