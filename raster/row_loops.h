#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "vexa/color.h"

namespace tarnwick {

// The row loop of each writer rule, one row of pixels, with every argument
// in one order whatever the rule (a rule ignores those of the flags it
// lacks). Each reads exactly src[0 .. count), dst[0 .. count) and the mask
// bytes that hold bits mask_bit .. mask_bit + count - 1 from mask_byte, and
// writes nothing but dst[0 .. count).
//
// column_phase is the pattern column phase of pixel 0; it goes up by one per
// pixel, 31 wrapping to 0. A pixel is a pattern pixel when row_word has the
// bit of its phase set. Mask bits run from the most significant bit of
// mask_byte[0] at bit index mask_bit (0..7); a set bit is a clipped pixel.
// magic is compared with each index as a whole integer, so a value outside
// 0..255 matches nothing.
//
// Index8 into an 8-bit colour buffer: indices other than magic are stored,
// as palette[v] on pattern pixels; masked, a set mask bit leaves the pixel
// alone, or in highlighted drawing stores it as palette[v] too.
using Index8_Row_Loop = void(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                             std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette,
                             const std::uint8_t* mask_byte, std::uint32_t mask_bit);
// RGB32 into a 32-bit colour buffer. Plain: the alpha rule of
// blend_rgb32_pixel. Otherwise alpha 0 and a set mask bit leave the pixel
// alone and the rest is copied whole, pattern pixels with their colour
// bytes complemented.
using Rgb32_Row_Loop = void(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                            std::uint32_t column_phase, const std::uint8_t* mask_byte, std::uint32_t mask_bit);

// One loop of each rule, indexed [masked][highlighted].
template <class Loop> using Flag_Table = std::array<std::array<Loop*, 2>, 2>;

// The table of the four loops that pick(masked, highlighted) names, the
// flags given as std::bool_constant.
template <class Loop, class Pick> constexpr Flag_Table<Loop> flag_table(Pick pick) {
    const std::false_type no;
    const std::true_type yes;
    return {{{pick(no, no), pick(no, yes)}, {pick(yes, no), pick(yes, yes)}}};
}

// A level's row loops on their own. The module draws through the image
// loops of Pixel_Loops, which run these inline; the exactness tests and the
// benchmarks call them one row at a time.
struct Row_Loops {
    Flag_Table<Index8_Row_Loop> index8;
    Flag_Table<Rgb32_Row_Loop> rgb32;
};

}  // namespace tarnwick
