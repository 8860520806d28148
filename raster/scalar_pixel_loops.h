#pragma once

#include <cstddef>
#include <cstdint>

#include "vexa/color.h"

// The plain row loops, one pixel at a time, exactly as the rules read. They
// fill scalar_pixel_loops and are the reference for every SIMD level.
namespace tarnwick::scalar {

// The row loops of each pixel kind as one loop with a flag for the mask and
// one for the pattern, taking every row argument in one order (as every
// level's Index8_Rows and Rgb32_Rows do); a variant ignores the arguments of
// the flags it lacks. Instantiated for all four variants in index8_rows.cpp
// and rgb32_rows.cpp; the named loops below are those four.
using Index8_Row_Loop = void(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                             std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette,
                             const std::uint8_t* mask_byte, std::uint32_t mask_bit);
using Rgb32_Row_Loop = void(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                            std::uint32_t column_phase, const std::uint8_t* mask_byte, std::uint32_t mask_bit);

struct Index8_Rows {
    template <bool Masked, bool Highlighted> static Index8_Row_Loop rows;
};
struct Rgb32_Rows {
    template <bool Masked, bool Highlighted> static Rgb32_Row_Loop rows;
};

void index8_row(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic);
void index8_row_highlighted(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                            std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette);
void index8_row_masked(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                       const std::uint8_t* mask_byte, std::uint32_t mask_bit);
void index8_row_masked_highlighted(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                                   std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette,
                                   const std::uint8_t* mask_byte, std::uint32_t mask_bit);
void index8_row_substitute(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::uint32_t row_word,
                           std::uint32_t column_phase, const std::uint8_t* palette);

void rgb32_row_blend(const VT_RGB32* src, VT_RGB32* dst, std::size_t count);
void rgb32_row_highlighted(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                           std::uint32_t column_phase);
void rgb32_row_masked(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, const std::uint8_t* mask_byte,
                      std::uint32_t mask_bit);
void rgb32_row_masked_highlighted(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                                  std::uint32_t column_phase, const std::uint8_t* mask_byte, std::uint32_t mask_bit);
void rgb32_row_substitute(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                          std::uint32_t column_phase);

std::size_t index8_find_drawable(const std::uint8_t* src, std::size_t count, std::int32_t magic);
std::size_t index8_find_transparent(const std::uint8_t* src, std::size_t count, std::int32_t magic);
std::size_t rgb32_find_drawable(const VT_RGB32* src, std::size_t count);
std::size_t rgb32_find_transparent(const VT_RGB32* src, std::size_t count);

std::uint8_t nearest_palette_index(VT_RGB32 color, const VT_Palette_Entry* entries);

}  // namespace tarnwick::scalar
