#pragma once

// The row loop tables of the SIMD levels, each built in its own file with
// that level's compiler flags (pixel_loops_sse2.cpp, pixel_loops_sse41.cpp,
// pixel_loops_avx2.cpp on x86-64, pixel_loops_neon.cpp on aarch64) from the
// generic loops in *_simd.h and the lanes in lanes_*.h. A build holds the
// tables of its target architecture only (module/CMakeLists.txt), and
// nothing may use a table before the CPU check.
//
// Everything those files define, apart from the table, has internal
// linkage (unnamed namespaces) and they call no inline function or template
// of another header: the linker keeps one copy of such a function for the
// whole module, and a copy compiled with AVX2 would then run on CPUs
// without it.

#include "raster/pixel_loops.h"

namespace tarnwick {

extern const Pixel_Loops sse2_pixel_loops;
extern const Pixel_Loops sse41_pixel_loops;
extern const Pixel_Loops avx2_pixel_loops;
extern const Pixel_Loops neon_pixel_loops;

// The table of a SIMD level when this build holds it and this CPU offers
// it, else null; defined once per target architecture (cpu_levels_*.cpp),
// the only place that queries the CPU.
const Pixel_Loops* offered_simd_loops(Instruction_Set level) noexcept;

}  // namespace tarnwick
