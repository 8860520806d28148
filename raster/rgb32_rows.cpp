/*
 * The scalar RGB32 loops, one pixel at a time, which the SIMD loops also fall back on for pixels
 * their blocks don't cover. The row rule draws onto a destination and may leave pixels as they
 * were; the substitute loop writes every pixel of its output.
 */
#include "mask/mask_layout.h"
#include "raster/highlight_pattern.h"
#include "raster/rgb32_blend.h"
#include "raster/scalar_pixel_loops.h"

namespace tarnwick::scalar {
namespace {

// Alpha is kept, so a transparent pixel stays transparent: (10, 200, 0, 255) becomes (245, 55,
// 255, 255).
VT_RGB32 complemented(VT_RGB32 p) noexcept {
    return VT_RGB32{static_cast<std::uint8_t>(255 - p.r), static_cast<std::uint8_t>(255 - p.g),
                    static_cast<std::uint8_t>(255 - p.b), p.a};
}

}  // namespace

// Plain drawing runs the alpha rule. The other variants leave alpha 0 and
// pixels under a set mask bit alone and copy the rest whole, pattern pixels
// with their colour bytes complemented.
template <bool Masked, bool Highlighted>
void Rgb32_Row_Rule::rows(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                          std::uint32_t column_phase, const std::uint8_t* mask_byte, std::uint32_t mask_bit) {
    // Stays at the row's first pixel; each bit is found from it by index. Without Masked it is
    // never advanced or read, so the mask pointer may be null.
    const Mask_Bit_Cursor first(mask_byte, static_cast<std::int32_t>(mask_bit));
    for (std::size_t i = 0; i < count; ++i) {
        const VT_RGB32 p = src[i];
        if constexpr (!Masked && !Highlighted) {
            blend_rgb32_pixel(dst[i], p);
        } else {
            const bool clipped = Masked && first.advanced(static_cast<std::int64_t>(i)).is_set();
            if (!clipped && p.a != 0)
                dst[i] = Highlighted && is_pattern_pixel(row_word, column_phase) ? complemented(p) : p;
            // Steps for skipped pixels too, which ties the pattern to columns, not to drawn
            // pixels; 31 wraps to 0.
            if constexpr (Highlighted) column_phase = (column_phase + 1) & 31u;
        }
    }
}

// The template's body is visible only in this file, so the four variants other files link to are
// instantiated here.
template Rgb32_Row_Loop Rgb32_Row_Rule::rows<false, false>;
template Rgb32_Row_Loop Rgb32_Row_Rule::rows<false, true>;
template Rgb32_Row_Loop Rgb32_Row_Rule::rows<true, false>;
template Rgb32_Row_Loop Rgb32_Row_Rule::rows<true, true>;

void rgb32_row_substitute(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                          std::uint32_t column_phase) {
    for (std::size_t i = 0; i < count; ++i) {
        dst[i] = is_pattern_pixel(row_word, column_phase) ? complemented(src[i]) : src[i];
        column_phase = (column_phase + 1) & 31u;
    }
}

}  // namespace tarnwick::scalar
