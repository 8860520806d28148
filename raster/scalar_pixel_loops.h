#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/row_loops.h"
#include "vexa/color.h"

// The plain loops, one pixel at a time, exactly as the rules read. They make
// the scalar level (pixel_loops_scalar.cpp), are the reference for every
// SIMD level, and run the rows shorter than a level's narrowest vector.
namespace tarnwick::scalar {

// The row loops of each pixel kind as one loop with a flag for the mask and
// one for the pattern (row_loops.h); instantiated for all four in
// index8_rows.cpp and rgb32_rows.cpp.
struct Index8_Row_Rule {
    template <bool Masked, bool Highlighted> static Index8_Row_Loop rows;
};
struct Rgb32_Row_Rule {
    template <bool Masked, bool Highlighted> static Rgb32_Row_Loop rows;
};

void index8_row_substitute(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::uint32_t row_word,
                           std::uint32_t column_phase, const std::uint8_t* palette);
void rgb32_row_substitute(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                          std::uint32_t column_phase);

std::size_t index8_run_edges(const std::uint8_t* src, std::size_t count, std::int32_t magic, std::uint16_t* edges);
std::size_t rgb32_run_edges(const VT_RGB32* src, std::size_t count, std::uint16_t* edges);
std::size_t rgb32_find_transparent(const VT_RGB32* src, std::size_t count);

std::uint8_t nearest_entry(VT_RGB32 color, const VT_Palette_Entry* entries);

}  // namespace tarnwick::scalar
