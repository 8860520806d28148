#include "raster/highlight_pattern.h"
#include "raster/mask_bits.h"
#include "raster/scalar_pixel_loops.h"

namespace tarnwick::scalar {

void index8_row(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t v = src[i];
        if (v != magic) dst[i] = src[i];
    }
}

void index8_row_highlighted(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                            std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t v = src[i];
        if (v != magic) dst[i] = is_pattern_pixel(row_word, column_phase) ? palette[v] : v;
        column_phase = (column_phase + 1) & 31u;
    }
}

void index8_row_masked(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                       const std::uint8_t* mask_byte, std::uint32_t mask_bit) {
    for (std::size_t i = 0; i < count; ++i) {
        if (mask_bit_set(mask_byte, mask_bit, i)) continue;
        const std::int32_t v = src[i];
        if (v != magic) dst[i] = src[i];
    }
}

void index8_row_masked_highlighted(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                                   std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette,
                                   const std::uint8_t* mask_byte, std::uint32_t mask_bit) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t v = src[i];
        if (v != magic) {
            // A set mask bit draws the pixel through the palette instead of holding it back.
            const bool mapped = mask_bit_set(mask_byte, mask_bit, i) || is_pattern_pixel(row_word, column_phase);
            dst[i] = mapped ? palette[v] : v;
        }
        column_phase = (column_phase + 1) & 31u;
    }
}

void index8_row_substitute(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::uint32_t row_word,
                           std::uint32_t column_phase, const std::uint8_t* palette) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t v = src[i];
        dst[i] = is_pattern_pixel(row_word, column_phase) ? palette[v] : v;
        column_phase = (column_phase + 1) & 31u;
    }
}

}  // namespace tarnwick::scalar
