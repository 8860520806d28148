/*
 * Checks how images lay out, validate, share and copy their pixels. Images come either from
 * create(), which allocates zeroed and aligned rows, or from create_view(), which addresses
 * storage the caller keeps; both answer null for a request they refuse. Each successful result
 * goes straight into a VT_Shared_Image, whose reference frees it at the end of the scope. The row
 * table is the common ground: rows[0] is the top index whatever the memory order, so the tests
 * compare row addresses as well as bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vexa/image.h"

namespace {

constexpr std::int32_t max32 = INT32_MAX;
constexpr std::int32_t min32 = INT32_MIN;

TEST(Image, CreatePadsRowsAndStoresTheHighestRowFirst) {
    struct Case {
        std::int32_t width, height, bits, alignment, row_bytes;
    };
    // The last column is the width in bits rounded up to bytes, then to the alignment. 13 pixels
    // of 1 bit need 2 bytes, which alignment 32 pads to 32; 17 bytes become 32 at alignment 16;
    // 100 pixels of 32 bits make 400, already a multiple of 16.
    const Case cases[] = {
        {13, 5, 1, 1, 2},  {13, 5, 1, 32, 32}, {1, 1, 8, 16, 16},     {17, 3, 8, 16, 32},
        {5, 4, 32, 1, 20}, {5, 4, 32, 64, 64}, {100, 2, 32, 16, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bits << " / " << c.alignment);
        VT_Shared_Image image(VT_Image::create(c.width, c.height, c.bits, c.alignment));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->bits_per_pixel, c.bits);
        EXPECT_EQ(image->row_bytes, c.row_bytes);
        for (std::int32_t y = 1; y < c.height; ++y) EXPECT_EQ(image->rows[y - 1], image->rows[y] + c.row_bytes);
        for (std::int32_t y = 0; y < c.height; ++y) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image->rows[y]) % static_cast<std::uintptr_t>(c.alignment), 0u);
            // Covers the padding too, which has to be zero like the pixels.
            for (std::int32_t b = 0; b < c.row_bytes; ++b) ASSERT_EQ(image->rows[y][b], 0);
        }
    }
}

TEST(Image, EmptySizesGiveImagesWithoutPixels) {
    // A zero dimension is a valid request, unlike a negative one, and the other dimension is kept
    // as given.
    for (auto [width, height] : {std::pair{0, 0}, std::pair{0, 7}, std::pair{9, 0}}) {
        VT_Shared_Image image(VT_Image::create(width, height, 8));
        ASSERT_TRUE(image) << width << "x" << height;
        EXPECT_EQ(image->width, width);
        EXPECT_EQ(image->height, height);
        VT_Shared_Image copy(static_cast<VT_Image*>(image->clone()));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->width, width);
        EXPECT_EQ(copy->height, height);
    }
}

TEST(Image, InvalidOrOversizedRequestsAnswerNull) {
    struct Case {
        std::int32_t width, height, bits, alignment;
    };
    // The cases cover negative sizes, unsupported depths, alignments that are not positive powers
    // of two, and sizes too large. min32 has a single bit set, so a bit test alone would accept it
    // as an alignment. {0, max32} is refused for its rows although it has no pixels. In the last
    // case, rounding max32 up to a multiple of 1 << 30 gives 2^31, which no longer fits in 32
    // bits.
    const Case cases[] = {
        {-1, 4, 8, 16},     {4, -1, 8, 16},         {min32, min32, 32, 16}, {4, 4, 0, 16},        {4, 4, 24, 16},
        {4, 4, -8, 16},     {4, 4, 8, 0},           {4, 4, 8, 12},          {4, 4, 8, -16},       {4, 4, 8, min32},
        {max32, 1, 32, 16}, {max32, 1, 8, 16},      {max32, max32, 32, 16}, {max32, max32, 1, 1}, {1, max32, 32, 1},
        {0, max32, 8, 16},  {65536, 65536, 32, 16}, {max32, 4, 8, 1 << 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VT_Image::create(c.width, c.height, c.bits, c.alignment), nullptr)
            << c.width << "x" << c.height << "x" << c.bits << " / " << c.alignment;
}

TEST(Image, ViewAddressesTheCallersStorage) {
    std::vector<std::uint8_t> storage(3 * 10);
    // Nine pixels in a step of 10 leave one spare byte per row.
    VT_Shared_Image down(VT_Image::create_view(9, 3, 8, storage.data(), 10));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->rows[2], storage.data());
    EXPECT_EQ(down->rows[1], storage.data() + 10);
    EXPECT_EQ(down->rows[0], storage.data() + 20);

    // A negative row step: the highest row comes last in memory.
    VT_Shared_Image up(VT_Image::create_view(9, 3, 8, storage.data() + 20, -10));
    ASSERT_TRUE(up);
    // The pointer passed in is the address of rows[2] for either sign of the step; -10 puts
    // rows[0] 20 bytes below it.
    EXPECT_EQ(up->rows[2], storage.data() + 20);
    EXPECT_EQ(up->rows[0], storage.data());
    EXPECT_EQ(up->row_bytes, -10);
}

TEST(Image, ViewRejectsShortRowsMissingStorageAndHugeSizes) {
    std::uint8_t byte = 0;
    // Nine 8-bit pixels need 9 bytes, so a step of 8 is too short whichever its sign. Three 32-bit
    // pixels need 12, so 11 fails as well.
    EXPECT_EQ(VT_Image::create_view(9, 3, 8, &byte, 8), nullptr);
    EXPECT_EQ(VT_Image::create_view(9, 3, 8, &byte, -8), nullptr);
    EXPECT_EQ(VT_Image::create_view(3, 3, 32, &byte, 11), nullptr);
    EXPECT_EQ(VT_Image::create_view(9, 3, 8, nullptr, 16), nullptr);
    EXPECT_EQ(VT_Image::create_view(-1, 3, 8, &byte, 16), nullptr);
    EXPECT_EQ(VT_Image::create_view(max32, 1, 32, &byte, max32), nullptr);
    EXPECT_EQ(VT_Image::create_view(1, max32, 8, &byte, 1), nullptr);
    // Without rows there is nothing to address, so the null storage refused above is accepted
    // here.
    VT_Shared_Image no_rows(VT_Image::create_view(5, 0, 8, nullptr, 5));
    EXPECT_TRUE(no_rows);
}

TEST(Image, CloneCopiesThePixelsIntoNewStorage) {
    std::vector<std::uint8_t> storage(2 * 8);
    // Distinct values 1 to 16 make a swapped or shifted row visible.
    for (std::size_t i = 0; i < storage.size(); ++i) storage[i] = static_cast<std::uint8_t>(i + 1);
    // rows[1] starts at offset 8 and rows[0] at 0, so the clone must follow a negative step.
    VT_Shared_Image view(VT_Image::create_view(7, 2, 8, storage.data() + 8, -8));
    ASSERT_TRUE(view);
    VT_Shared_Image copy(static_cast<VT_Image*>(view->clone()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->serial, view->serial);
    for (std::int32_t y = 0; y < 2; ++y) {
        EXPECT_NE(copy->rows[y], view->rows[y]);
        // Stops at 7 pixels; the eighth byte of each row is padding.
        for (std::int32_t x = 0; x < 7; ++x) EXPECT_EQ(copy->rows[y][x], view->rows[y][x]);
    }
}

TEST(Image, AllocationFailureAnswersNull) {
    std::uint8_t storage[16] = {};
    const auto before = VX_Allocation_Statistics();
    VX_Fail_Allocations(0, 1);
    EXPECT_EQ(VT_Image::create(4, 4, 8), nullptr);
    VX_Fail_Allocations(0, 1);
    // The pixels belong to the caller, but the image object itself still needs the allocator.
    EXPECT_EQ(VT_Image::create_view(4, 4, 8, storage, 4), nullptr);
    // Reached even when an expectation fails, since EXPECT does not leave the test; no fixture
    // turns injection off here.
    VX_Fail_Allocations(0, 0);
    const auto after = VX_Allocation_Statistics();
    EXPECT_EQ(after.failures - before.failures, 2);
    EXPECT_EQ(after.allocations, before.allocations);
}

}  // namespace
