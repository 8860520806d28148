/*
 * Binds the row loops, image loops, run scans and palette search to one level's two lane types and
 * returns them as a single constant table of function pointers. Whoever picks a table thereby
 * picks all of its loops together.
 */
#pragma once

// The table of one SIMD level, from its Wide and Narrow lanes.

#include "raster/image_walk.h"
#include "raster/index8_rows_simd.h"
#include "raster/palette_search_simd.h"
#include "raster/pixel_loops.h"
#include "raster/rgb32_rows_simd.h"
#include "raster/run_scanning_simd.h"

namespace tarnwick {
namespace {

template <class Wide, class Narrow> constexpr Pixel_Loops simd_pixel_loops() {
    using Index8 = Index8_Rows<Wide, Narrow>;
    using Rgb32 = Rgb32_Rows<Wide, Narrow>;
    using Scanning = Run_Scanning<Wide, Narrow>;
    using Images = Image_Loops<Index8, Rgb32>;
    // The initializer is positional, so its order must follow the members of Pixel_Loops; two
    // entries of the same function type could trade places and still compile. In the image tables
    // the mask flag is the first index and the highlight flag the second, so [1][0] is masked and
    // not highlighted.
    return Pixel_Loops{
        Index8::row,
        Index8::row_highlighted,
        Index8::row_masked,
        Index8::row_masked_highlighted,
        Rgb32::row_blend,
        Rgb32::row_highlighted,
        Rgb32::row_masked,
        Rgb32::row_masked_highlighted,
        Scanning::index8_find_drawable,
        Scanning::index8_find_transparent,
        Scanning::rgb32_find_drawable,
        Scanning::rgb32_find_transparent,
        Index8::row_substitute,
        Rgb32::row_substitute,
        nearest_palette_index<Wide>,
        {{Images::template index8<false, false>, Images::template index8<false, true>},
         {Images::template index8<true, false>, Images::template index8<true, true>}},
        {{Images::template rgb32<false, false>, Images::template rgb32<false, true>},
         {Images::template rgb32<true, false>, Images::template rgb32<true, true>}},
    };
}

}  // namespace
}  // namespace tarnwick
