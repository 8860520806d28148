#include "raster/lanes_avx2.h"
#include "raster/lanes_sse41.h"
#include "raster/simd_level_tables.h"

namespace tarnwick {

static_assert(Lanes<Avx2_Lanes> && Lanes<Sse41_Lanes>);

// Built with AVX2 (and with it everything below it), BMI1, BMI2, POPCNT and
// LZCNT.
extern constinit const Level_Tables avx2_level_tables = simd_level_tables<Avx2_Lanes, Sse41_Lanes>(
    cpu_feature::sse2 | cpu_feature::ssse3 | cpu_feature::sse41 | cpu_feature::popcnt | cpu_feature::avx2 |
    cpu_feature::bmi1 | cpu_feature::bmi2 | cpu_feature::lzcnt);

}  // namespace tarnwick
