#pragma once

#include <cstdint>

#include "vexa/frame_buffer_mask.h"

// The address of one bit of a mask raster: a byte and a bit index within it,
// 0 being the most significant bit. Consecutive bits are consecutive columns.
struct Mask_Bit_Cursor {
    const std::uint8_t* byte = nullptr;
    std::int32_t bit = 0;  // 0..7

    Mask_Bit_Cursor() noexcept = default;
    explicit Mask_Bit_Cursor(const std::uint8_t* first) noexcept : byte(first) {}

    // Moves the cursor by n bits, backwards for negative n. The count is 64
    // bits wide so a row step of a very wide raster cannot overflow.
    void advance(std::int64_t n) noexcept;
    Mask_Bit_Cursor advanced(std::int64_t n) const noexcept {
        Mask_Bit_Cursor moved = *this;
        moved.advance(n);
        return moved;
    }
    bool is_set() const noexcept { return (*byte & (0x80u >> bit)) != 0; }
};

// Bit 0 of the mask row of device row y.
Mask_Bit_Cursor row_cursor(const Frame_Buffer_Mask& mask, std::int32_t y) noexcept;
// The signed distance in bits from a mask row to the row below it.
std::int64_t row_bits(const Frame_Buffer_Mask& mask) noexcept;
