#include "raster/highlight_pattern.h"
#include "raster/mask_bits.h"
#include "raster/rgb32_blend.h"
#include "raster/scalar_pixel_loops.h"

namespace tarnwick::scalar {
namespace {

VT_RGB32 complemented(VT_RGB32 p) noexcept {
    return VT_RGB32{static_cast<std::uint8_t>(255 - p.r), static_cast<std::uint8_t>(255 - p.g),
                    static_cast<std::uint8_t>(255 - p.b), p.a};
}

}  // namespace

void rgb32_row_blend(const VT_RGB32* src, VT_RGB32* dst, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) blend_rgb32_pixel(dst[i], src[i]);
}

void rgb32_row_highlighted(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                           std::uint32_t column_phase) {
    for (std::size_t i = 0; i < count; ++i) {
        const VT_RGB32 p = src[i];
        if (p.a != 0) dst[i] = is_pattern_pixel(row_word, column_phase) ? complemented(p) : p;
        column_phase = (column_phase + 1) & 31u;
    }
}

void rgb32_row_masked(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, const std::uint8_t* mask_byte,
                      std::uint32_t mask_bit) {
    for (std::size_t i = 0; i < count; ++i) {
        if (mask_bit_set(mask_byte, mask_bit, i)) continue;
        if (src[i].a != 0) dst[i] = src[i];
    }
}

void rgb32_row_masked_highlighted(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                                  std::uint32_t column_phase, const std::uint8_t* mask_byte, std::uint32_t mask_bit) {
    for (std::size_t i = 0; i < count; ++i) {
        const VT_RGB32 p = src[i];
        if (!mask_bit_set(mask_byte, mask_bit, i) && p.a != 0)
            dst[i] = is_pattern_pixel(row_word, column_phase) ? complemented(p) : p;
        column_phase = (column_phase + 1) & 31u;
    }
}

void rgb32_row_substitute(const VT_RGB32* src, VT_RGB32* dst, std::size_t count, std::uint32_t row_word,
                          std::uint32_t column_phase) {
    for (std::size_t i = 0; i < count; ++i) {
        dst[i] = is_pattern_pixel(row_word, column_phase) ? complemented(src[i]) : src[i];
        column_phase = (column_phase + 1) & 31u;
    }
}

}  // namespace tarnwick::scalar
