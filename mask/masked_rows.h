#pragma once

#include <algorithm>
#include <cstdint>

#include "mask/mask_bit_cursor.h"
#include "raster/visible_part.h"
#include "vexa/frame_buffer_mask.h"

namespace tarnwick {

// The part of an image that a masked writer may touch: inside the colour
// buffer and inside the mask raster. A mask without a raster covers nothing.
inline Visible_Part masked_visible_part(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int64_t columns,
                                        std::int64_t rows, const Frame_Buffer_Mask& mask) noexcept {
    if (!mask.image) return {};
    return visible_part(start, end, std::min<std::int64_t>(columns, mask.image->width),
                        std::min<std::int64_t>(rows, mask.image->height));
}

// Walks rows [first, first + count) of the visible part of a masked image,
// calling row(k, y, bits) with the cursor at the mask bit of the row's first
// visible pixel. The mask row of the part's first row is found through the
// raster's rows, every later one by stepping row_bits from it, as if the
// rows above had been walked: a walk that starts at a later row finds its
// cursor where the walk from the part's first row has it.
template <class Row> void for_each_masked_row(const Frame_Buffer_Mask& mask, const Visible_Part& part,
                                              const VT_DCI_Point& start, std::int64_t first, std::int64_t count,
                                              Row row) {
    if (count <= 0) return;
    const std::int32_t first_y = static_cast<std::int32_t>(start.y - part.first_row);
    const std::int64_t first_column = start.x + part.first_pixel;
    const std::int64_t step = row_bits(mask);
    Mask_Bit_Cursor cursor = row_cursor(mask, first_y);
    cursor.advance((first - part.first_row) * step);
    for (std::int64_t k = first;; ++k) {
        row(k, start.y - k, cursor.advanced(first_column));
        if (k + 1 == first + count) break;
        cursor.advance(step);
    }
}

}  // namespace tarnwick
