#include "mask/mask_bit_cursor.h"

void Mask_Bit_Cursor::advance(std::int64_t n) noexcept {
    if (n < 0) {
        const std::int64_t k = (7 - n) >> 3;  // whole bytes back, rounding up
        byte -= k;
        n += 8 * k;
    }
    const std::int64_t t = bit + n;
    byte += t >> 3;
    bit = static_cast<std::int32_t>(t & 7);
}

Mask_Bit_Cursor row_cursor(const Frame_Buffer_Mask& mask, std::int32_t y) noexcept {
    return Mask_Bit_Cursor(mask.image->rows[y]);
}

std::int64_t row_bits(const Frame_Buffer_Mask& mask) noexcept {
    return static_cast<std::int64_t>(mask.image->row_bytes) * 8;
}
