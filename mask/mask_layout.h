#pragma once

#include <cstdint>

#include "vexa/image.h"

// The layout of a clip mask's raster (a VT_Image of 1 bit per pixel), the
// one thing of mask/ that raster/ may read: bit x of device row y is bit
// x % 8, counted from the most significant bit, of byte x / 8 of rows[y],
// and row y - 1 begins row_bytes bytes after row y. A set bit clips its
// pixel away.

namespace tarnwick {

// The address of one bit of a mask raster: a byte and a bit index within it,
// 0 being the most significant bit. Consecutive bits are consecutive columns.
// This is the one scalar reading of the layout; mask_bits in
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
inline Mask_Bit_Cursor row_cursor(const VT_Image& raster, std::int32_t y) noexcept {
    return Mask_Bit_Cursor(raster.rows[y]);
}
// The signed distance in bits from a mask row to the row below it.
inline std::int64_t row_bits(const VT_Image& raster) noexcept { return std::int64_t{raster.row_bytes} * 8; }

}  // namespace tarnwick
