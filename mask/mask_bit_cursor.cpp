/*
 * Turns a mask raster's row pointers and byte stride into the bit positions that cursors move by.
 */
#include "mask/mask_bit_cursor.h"

namespace tarnwick {

Mask_Bit_Cursor row_cursor(const Frame_Buffer_Mask& mask, std::int32_t y) noexcept {
    return Mask_Bit_Cursor(mask.image->rows[y]);
}

std::int64_t row_bits(const Frame_Buffer_Mask& mask) noexcept {
    return static_cast<std::int64_t>(mask.image->row_bytes) * 8;
}

}  // namespace tarnwick
