#include "mask/mask_layout.h"
#include "raster/highlight_pattern.h"
#include "raster/scalar_pixel_loops.h"

namespace tarnwick::scalar {

// An index other than magic is stored, through the palette on a pattern
// pixel. Masked, a set mask bit holds the pixel back, or in highlighted
// drawing sends it through the palette instead.
template <bool Masked, bool Highlighted>
void Index8_Row_Rule::rows(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic,
                           std::uint32_t row_word, std::uint32_t column_phase, const std::uint8_t* palette,
                           const std::uint8_t* mask_byte, std::uint32_t mask_bit) {
    const Mask_Bit_Cursor first(mask_byte, static_cast<std::int32_t>(mask_bit));
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t v = src[i];
        const bool clipped = Masked && first.advanced(static_cast<std::int64_t>(i)).is_set();
        if (v != magic && !(clipped && !Highlighted)) {
            const bool mapped = Highlighted && (clipped || is_pattern_pixel(row_word, column_phase));
            dst[i] = mapped ? palette[v] : v;
        }
        if constexpr (Highlighted) column_phase = (column_phase + 1) & 31u;
    }
}

template Index8_Row_Loop Index8_Row_Rule::rows<false, false>;
template Index8_Row_Loop Index8_Row_Rule::rows<false, true>;
template Index8_Row_Loop Index8_Row_Rule::rows<true, false>;
template Index8_Row_Loop Index8_Row_Rule::rows<true, true>;

void index8_row_substitute(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::uint32_t row_word,
                           std::uint32_t column_phase, const std::uint8_t* palette) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t v = src[i];
        dst[i] = is_pattern_pixel(row_word, column_phase) ? palette[v] : v;
        column_phase = (column_phase + 1) & 31u;
    }
}

}  // namespace tarnwick::scalar
