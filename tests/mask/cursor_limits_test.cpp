// The mask bit cursor moved by the largest steps a masked writer can ask
// for: a row step of row_bytes x 8 bits with row_bytes anywhere in the
// 32-bit range, and column offsets up to 2^31. Each move must land on the
// bit that plain floor division of the absolute bit address gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "mask/mask_layout.h"

using tarnwick::Mask_Bit_Cursor;

namespace {

constexpr std::int64_t Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Max = std::numeric_limits<std::int32_t>::max();

TEST(MaskCursorLimits, StepsOfAWholeRowOrColumnRangeLandOnTheAddressedBit) {
    const std::int64_t steps[] = {Min * 8, Max * 8, Min, Max, Min * 8 - 3, Max * 8 + 7, -(Max * 8) - 1, 1, -1, 0};
    alignas(8) static const std::uint8_t anchor[8] = {};
    for (const std::int64_t n : steps) {
        for (std::int32_t bit = 0; bit < 8; ++bit) {
            Mask_Bit_Cursor cursor(anchor);
            cursor.bit = bit;
            const Mask_Bit_Cursor moved = cursor.advanced(n);
            // Absolute bit address relative to the anchor byte, split by floor division.
            const std::int64_t absolute = bit + n;
            const std::int64_t byte = absolute >= 0 ? absolute / 8 : -((-absolute + 7) / 8);
            const std::int64_t offset = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(moved.byte) -
                                                                  reinterpret_cast<std::uintptr_t>(anchor));
            EXPECT_EQ(offset, byte) << "bit " << bit << " advanced by " << n;
            EXPECT_EQ(moved.bit, absolute - 8 * byte) << "bit " << bit << " advanced by " << n;
            EXPECT_EQ(cursor.byte, anchor);
            EXPECT_EQ(cursor.bit, bit);
        }
    }
}

}  // namespace
