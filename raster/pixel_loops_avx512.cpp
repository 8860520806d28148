#include "raster/lanes_avx512.h"
#include "raster/lanes_sse41.h"
#include "raster/simd_level_tables.h"

namespace tarnwick {

static_assert(Lanes<Avx512_Lanes> && Lanes<Avx512_256_Lanes> && Lanes<Avx2_Lanes> && Lanes<Sse41_Lanes>);

// Index8 and the palette search on 32-byte vectors, RGB32 on 64-byte ones
// (bench/README.md gives the figures that chose them); the run scans on
// 32-byte vectors, their block bits straight from compares into mask
// registers.
// Built with AVX-512 F, BW, VL, VBMI and BITALG, with AVX2's flags, and
// with FMA and F16C, which the compilers take with AVX-512F.
extern constinit const Level_Tables avx512_level_tables =
    simd_level_tables<Avx512_256_Lanes, Sse41_Lanes, Avx512_Lanes, Avx512_256_Lanes, Avx512_256_Lanes>(
        cpu_feature::sse2 | cpu_feature::ssse3 | cpu_feature::sse41 | cpu_feature::popcnt | cpu_feature::avx2 |
        cpu_feature::bmi1 | cpu_feature::bmi2 | cpu_feature::lzcnt | cpu_feature::fma | cpu_feature::f16c |
        cpu_feature::avx512f | cpu_feature::avx512bw | cpu_feature::avx512vl | cpu_feature::avx512vbmi |
        cpu_feature::avx512bitalg);

}  // namespace tarnwick
