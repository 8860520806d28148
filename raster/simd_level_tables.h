#pragma once

// The tables of one SIMD level, from its lanes: Wide for the body of a row,
// Narrow for rows shorter than a Wide vector. Each level's file
// (pixel_loops_<level>.cpp) makes its tables with this and is built with
// that level's compiler flags (cmake/levels.cmake); a build holds the level
// files of its target architecture only, and nothing of a level runs before
// the CPU is found to offer what the file says it needs.
//
// Everything those files define, apart from the tables, has internal
// linkage (unnamed namespaces), and they call no inline function or template
// of another header: the linker keeps one copy of such a function for the
// whole module, and a copy compiled with AVX2 would then run on CPUs
// without it. The test level_objects_have_no_shared_code checks this.

#include "raster/image_loops.h"
#include "raster/index8_rows_simd.h"
#include "raster/lanes.h"
#include "raster/level_tables.h"
#include "raster/palette_search_simd.h"
#include "raster/rgb32_rows_simd.h"
#include "raster/run_scanning_simd.h"

namespace tarnwick {
namespace {

// The Index8 loops and the palette search on Wide and Narrow, the RGB32
// loops on Rgb32_Wide and Rgb32_Narrow (by default Wide and Narrow), the
// run scans on Scan (by default Wide).
template <Lanes Wide, Lanes Narrow, Lanes Rgb32_Wide = Wide, Lanes Rgb32_Narrow = Narrow, Lanes Scan = Wide>
constexpr Level_Tables simd_level_tables(Cpu_Features needs) {
    using Index8 = Index8_Rows<Wide, Narrow>;
    using Rgb32 = Rgb32_Rows<Rgb32_Wide, Rgb32_Narrow>;
    using Scanning = Run_Scanning<Scan>;
    using Images = Image_Loops<Index8, Rgb32>;
    return Level_Tables{
        Pixel_Loops{
            Images::index8_images(),
            Images::rgb32_images(),
            Scanning::index8_run_edges,
            Scanning::rgb32_run_edges,
            Scanning::rgb32_find_transparent,
            Index8::row_substitute,
            Rgb32::row_substitute,
            Palette_Search<Wide>::nearest_entry,
        },
        Images::row_loops(),
        needs,
    };
}

}  // namespace
}  // namespace tarnwick
