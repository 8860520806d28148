#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick {

// The rows of an image that one walk visits, each described by where the
// first of them starts: row r (0 <= r < row_count) has pixel_count pixels at
// src + r * src_step bytes and lands on device row y - r, its pixel 0 at
// device column x. Writers hand the visible part to a level's image loop in
// one of these; forwarders walk whole images with it.
template <class Pixel> struct Image_Rows {
    const Pixel* src = nullptr;
    std::int64_t src_step = 0;  // bytes, signed
    // The colour buffer's row table, indexed by device row; null when
    // forwarding.
    std::uint8_t* const* dst_rows = nullptr;
    std::int64_t y = 0;
    std::int64_t x = 0;
    std::size_t row_count = 0;
    std::size_t pixel_count = 0;

    // Highlighted walks: the pattern's row words by row phase
    // (Highlight_Pattern), the row phase of row 0, one lower on each row
    // after it (0 followed by 31), and the column phase of pixel 0 of every
    // row.
    const std::uint32_t* pattern_rows = nullptr;
    std::uint32_t row_phase = 0;
    std::uint32_t column_phase = 0;

    // Masked walks: the mask bit of pixel 0 of row 0, as a Mask_Bit_Cursor
    // holds it. Mask rows lie a whole number of bytes apart, mask_step, so
    // pixel 0 of every row has the same bit index.
    const std::uint8_t* mask_byte = nullptr;
    std::uint32_t mask_bit = 0;
    std::int64_t mask_step = 0;

    // Index8 rules: the magic index (an int, so values outside 0..255 match
    // nothing) and the highlight palette.
    std::int32_t magic = -1;
    const std::uint8_t* palette = nullptr;

    // Rows first .. first + count - 1 of these as a walk of their own, placed
    // where the whole walk would reach them, so that separate parts of one
    // image can be walked apart. first + count <= row_count.
    Image_Rows band(std::size_t first, std::size_t count) const noexcept {
        Image_Rows part = *this;
        part.row_count = count;
        if (count == 0) return part;
        const auto k = static_cast<std::int64_t>(first);
        part.src = reinterpret_cast<const Pixel*>(reinterpret_cast<const std::uint8_t*>(src) + k * src_step);
        part.y = y - k;
        part.row_phase = (row_phase - static_cast<std::uint32_t>(first)) & 31u;
        if (mask_byte) part.mask_byte = mask_byte + k * mask_step;
        return part;
    }
};

}  // namespace tarnwick
