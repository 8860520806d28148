/*
 * Fills the SSE2 level's table from the shared SIMD loops, with SSE2 lanes for both template
 * arguments.
 */
#include "raster/lanes_sse2.h"
#include "raster/simd_level_tables.h"

namespace tarnwick {

static_assert(Lanes<Sse2_Lanes>);

extern constinit const Level_Tables sse2_level_tables = simd_level_tables<Sse2_Lanes, Sse2_Lanes>(cpu_feature::sse2);

}  // namespace tarnwick
