// Bit addressing within mask rows: the cursor's arithmetic, its bit test, and
// the row walk over rasters stored either way up.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mask/mask_layout.h"

using tarnwick::Mask_Bit_Cursor;
using tarnwick::row_bits;
using tarnwick::row_cursor;

namespace {

// Floor division and its non-negative remainder, for the expected addresses.
std::int64_t floor_div8(std::int64_t a) { return a >= 0 ? a / 8 : -((-a + 7) / 8); }

TEST(MaskBitCursor, AdvanceExamples) {
    std::uint8_t bytes[16] = {};
    const std::uint8_t* b = bytes + 8;
    const struct {
        std::int32_t bit, n;
        std::ptrdiff_t byte_after;
        std::int32_t bit_after;
    } cases[] = {
        {0, -1, -1, 7}, {0, -8, -1, 0}, {0, -9, -2, 7}, {5, -3, 0, 2},
        {7, 9, 2, 0},   {5, 0, 0, 5},   {3, 8, 1, 3},   {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bit " << c.bit << ", advance " << c.n);
        Mask_Bit_Cursor cursor(b);
        cursor.bit = c.bit;
        cursor.advance(c.n);
        EXPECT_EQ(cursor.byte - b, c.byte_after);
        EXPECT_EQ(cursor.bit, c.bit_after);
    }
}

TEST(MaskBitCursor, AdvanceMovesTheAbsoluteBitAddress) {
    std::uint8_t bytes[32] = {};
    const std::uint8_t* b = bytes + 16;
    for (std::int32_t bit = 0; bit < 8; ++bit) {
        for (std::int32_t n = -100; n <= 100; ++n) {
            const std::int64_t address = bit + n;  // in bits from bit 0 of b
            Mask_Bit_Cursor cursor(b);
            cursor.bit = bit;
            const Mask_Bit_Cursor moved = cursor.advanced(n);
            ASSERT_EQ(moved.byte - b, floor_div8(address)) << "bit " << bit << ", n " << n;
            ASSERT_EQ(moved.bit, address - 8 * floor_div8(address)) << "bit " << bit << ", n " << n;
            ASSERT_EQ(cursor.byte, b) << "advanced leaves its source alone";
            ASSERT_EQ(cursor.bit, bit);
            cursor.advance(n);
            ASSERT_EQ(cursor.byte, moved.byte);
            ASSERT_EQ(cursor.bit, moved.bit);
        }
    }
}

TEST(MaskBitCursor, ConstructionAndBitTest) {
    const Mask_Bit_Cursor empty;
    EXPECT_EQ(empty.byte, nullptr);
    EXPECT_EQ(empty.bit, 0);

    // Bit 0 is the most significant bit, bit 7 the least.
    for (std::int32_t set_bit = 0; set_bit < 8; ++set_bit) {
        const std::uint8_t byte = static_cast<std::uint8_t>(0x80 >> set_bit);
        const std::uint8_t others = static_cast<std::uint8_t>(~byte);
        for (std::int32_t bit = 0; bit < 8; ++bit) {
            Mask_Bit_Cursor cursor(&byte);
            cursor.bit = bit;
            EXPECT_EQ(cursor.is_set(), bit == set_bit) << "byte " << int{byte} << ", bit " << bit;
            cursor.byte = &others;
            EXPECT_EQ(cursor.is_set(), bit != set_bit) << "byte " << int{others} << ", bit " << bit;
        }
    }

    // Column 13 of a row: byte 1, bit index 5, mask value 0x04.
    const std::uint8_t row[2] = {0x00, 0x04};
    const Mask_Bit_Cursor column = Mask_Bit_Cursor(row).advanced(13);
    EXPECT_EQ(column.byte, row + 1);
    EXPECT_EQ(column.bit, 5);
    EXPECT_TRUE(column.is_set());
    EXPECT_FALSE(column.advanced(-1).is_set());
    EXPECT_FALSE(column.advanced(1).is_set());
}

// A mask raster of `height` rows of |row_bytes| random bytes, stored
// highest row first (positive row_bytes) or lowest row first (negative).
struct Raster {
    Raster(std::int32_t width, std::int32_t height, std::int32_t row_bytes)
        : storage(static_cast<std::size_t>(height) * static_cast<std::size_t>(row_bytes < 0 ? -row_bytes : row_bytes)) {
        std::mt19937 random(static_cast<std::uint32_t>(row_bytes + 1000));
        for (std::uint8_t& byte : storage) byte = static_cast<std::uint8_t>(random());
        // create_view wants the first byte of the highest row.
        std::uint8_t* highest_row = row_bytes > 0 ? storage.data() : storage.data() + storage.size() + row_bytes;
        mask.assign(VT_Image::create_view(width, height, 1, highest_row, row_bytes));
    }
    // Row y of the layout the walk relies on, from the storage alone.
    const std::uint8_t* row(std::int32_t y, std::int32_t height, std::int32_t row_bytes) const {
        return row_bytes > 0 ? storage.data() + static_cast<std::ptrdiff_t>(height - 1 - y) * row_bytes
                             : storage.data() + static_cast<std::ptrdiff_t>(y) * -row_bytes;
    }

    std::vector<std::uint8_t> storage;
    VT_Shared_Image mask;
};

TEST(MaskBitCursor, RowCursorAndRowBitsWalkRowsEitherWayUp) {
    constexpr std::int32_t Width = 800, Height = 6;
    for (const std::int32_t row_bytes : {100, -100}) {
        SCOPED_TRACE(testing::Message() << "row_bytes " << row_bytes);
        const Raster raster(Width, Height, row_bytes);
        ASSERT_TRUE(raster.mask);
        EXPECT_EQ(row_bits(*raster.mask), 8 * row_bytes);

        // An image from (13, 4) down to row 1.
        const std::int32_t x0 = 13, y0 = 4, y1 = 1, x1 = 700;
        Mask_Bit_Cursor r = row_cursor(*raster.mask, y0);
        EXPECT_EQ(r.byte, raster.mask->rows[y0]);
        EXPECT_EQ(r.byte, raster.row(y0, Height, row_bytes));
        EXPECT_EQ(r.bit, 0);
        for (std::int32_t k = 0; y0 - k >= y1; ++k) {
            const std::int32_t y = y0 - k;
            EXPECT_EQ(r.byte, raster.mask->rows[y0] + k * row_bytes) << "row " << k;
            EXPECT_EQ(r.bit, 0);
            const Mask_Bit_Cursor base = r.advanced(x0);
            const std::uint8_t* row = raster.row(y, Height, row_bytes);
            for (std::int32_t i = 0; i <= x1 - x0; ++i) {
                const std::int32_t x = x0 + i;
                ASSERT_EQ(base.advanced(i).is_set(), (row[x / 8] & (0x80 >> (x % 8))) != 0)
                    << "pixel " << x << ", " << y;
            }
            r.advance(row_bits(*raster.mask));
        }
    }
}

}  // namespace
