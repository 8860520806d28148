#pragma once

#include <cstdint>

#include "vexa/frame_buffer_mask.h"

namespace tarnwick {

// The address of one bit of a mask raster: a byte and a bit index within it,
// 0 being the most significant bit. Consecutive bits are consecutive columns.
// This is the one scalar reading of the mask layout; mask_bits in
// raster/row_blocks.h is its vector form, for blocks of up to 32 bits.
struct Mask_Bit_Cursor {
    const std::uint8_t* byte = nullptr;
    std::int32_t bit = 0;  // 0..7

    Mask_Bit_Cursor() noexcept = default;
    explicit Mask_Bit_Cursor(const std::uint8_t* first) noexcept : byte(first) {}
    Mask_Bit_Cursor(const std::uint8_t* byte_of_bit, std::int32_t bit_in_byte) noexcept
        : byte(byte_of_bit), bit(bit_in_byte) {}

    // Moves the cursor by n bits, backwards for negative n. The count is 64
    // bits wide so a row step of a very wide raster cannot overflow.
    void advance(std::int64_t n) noexcept {
        if (n < 0) {
            const std::int64_t k = (7 - n) >> 3;  // whole bytes back, rounding up
            byte -= k;
            n += 8 * k;
        }
        const std::int64_t t = bit + n;
        byte += t >> 3;
        bit = static_cast<std::int32_t>(t & 7);
    }
    Mask_Bit_Cursor advanced(std::int64_t n) const noexcept {
        Mask_Bit_Cursor moved = *this;
        moved.advance(n);
        return moved;
    }
    bool is_set() const noexcept { return (*byte & (0x80u >> bit)) != 0; }
};

// Bit 0 of the mask row of device row y.
inline Mask_Bit_Cursor row_cursor(const Frame_Buffer_Mask& mask, std::int32_t y) noexcept {
    return Mask_Bit_Cursor(mask.image->rows[y]);
}
// The signed distance in bits from a mask row to the row below it.
inline std::int64_t row_bits(const Frame_Buffer_Mask& mask) noexcept {
    return static_cast<std::int64_t>(mask.image->row_bytes) * 8;
}

}  // namespace tarnwick
