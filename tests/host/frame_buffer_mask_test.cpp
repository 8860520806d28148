#include <gtest/gtest.h>

#include <cstdint>

#include "support/random_polygons.h"
#include "vexa/frame_buffer_mask.h"

namespace {

using tarnwick_test::make_contour_data;

// Turns allocation failure injection off whatever a test leaves behind.
class FrameBufferMask : public ::testing::Test {
protected:
    void TearDown() override { VX_Fail_Allocations(0, 0); }
};

TEST_F(FrameBufferMask, NewMaskIsEmpty) {
    Frame_Buffer_Mask mask;
    EXPECT_FALSE(mask.image);
    EXPECT_FALSE(mask.contour_data);
    EXPECT_EQ(mask.contour_key, 0);
    EXPECT_FALSE(mask.reserved);
    EXPECT_EQ(mask.next, nullptr);
    EXPECT_EQ(mask.prev, nullptr);
    EXPECT_EQ(mask.origin_x, 0);
    EXPECT_EQ(mask.origin_y, 0);
}

TEST_F(FrameBufferMask, ConfigurationSizesTheRasterWithEveryBitSetAndRowsHighestFirst) {
    for (std::int32_t width : {1, 8, 13, 64, 257}) {
        for (std::int32_t height : {1, 2, 9}) {
            Frame_Buffer_Mask mask;
            ASSERT_EQ(mask.establish_configuration(width, height, -4, 7), 0);
            ASSERT_TRUE(mask.image);
            const VT_Image& raster = *mask.image;
            EXPECT_EQ(raster.width, width);
            EXPECT_EQ(raster.height, height);
            EXPECT_EQ(raster.bits_per_pixel, 1);
            EXPECT_GE(raster.row_bytes, (width + 7) / 8);
            EXPECT_EQ(mask.origin_x, -4);
            EXPECT_EQ(mask.origin_y, 7);
            for (std::int32_t y = 1; y < height; ++y) ASSERT_EQ(raster.rows[y - 1], raster.rows[y] + raster.row_bytes);
            for (std::int32_t y = 0; y < height; ++y) {
                for (std::int32_t b = 0; b < raster.row_bytes; ++b)
                    ASSERT_EQ(raster.rows[y][b], 0xFF) << "row " << y << " byte " << b;
            }
        }
    }
}

TEST_F(FrameBufferMask, ReconfiguringReplacesTheRaster) {
    Frame_Buffer_Mask mask;
    ASSERT_EQ(mask.establish_configuration(10, 10, 0, 0), 0);
    VT_Shared_Image first = mask.image;
    ASSERT_EQ(mask.establish_configuration(30, 4, 2, 3), 0);
    EXPECT_NE(mask.image.get(), first.get());
    EXPECT_EQ(first->reference_count.load(), 1);  // only `first` holds the old raster now
    EXPECT_EQ(mask.image->width, 30);
    EXPECT_EQ(mask.image->height, 4);
}

TEST_F(FrameBufferMask, AllocationFailureLeavesAnEmptyImage) {
    Frame_Buffer_Mask mask;
    ASSERT_EQ(mask.establish_configuration(10, 10, 0, 0), 0);
    VX_Fail_Allocations(0, 1);
    EXPECT_EQ(mask.establish_configuration(20, 20, 0, 0), -1);
    VX_Fail_Allocations(0, 0);
    EXPECT_FALSE(mask.image);
    // Rasterising into the empty mask records the key and touches nothing.
    const auto data = make_contour_data({{{0, 0}, {5, 0}, {5, 5}}});
    mask.clear_and_rasterize_mask(VT_Contour_Set(data.get()));
    EXPECT_FALSE(mask.image);
    EXPECT_EQ(mask.contour_key, data->serial);
}

TEST_F(FrameBufferMask, NegativeOrHugeSizesLeaveNoPixels) {
    const auto data = make_contour_data({{{-10, -10}, {100, -10}, {100, 100}}});
    Frame_Buffer_Mask mask;
    EXPECT_EQ(mask.establish_configuration(-5, 10, 0, 0), 0);
    ASSERT_TRUE(mask.image);
    EXPECT_EQ(mask.image->width, 0);
    mask.clear_and_rasterize_mask(VT_Contour_Set(data.get()));
    EXPECT_EQ(mask.establish_configuration(INT32_MAX, INT32_MAX, 0, 0), -1);
    EXPECT_FALSE(mask.image);
    mask.clear_and_rasterize_mask(VT_Contour_Set(data.get()));
    EXPECT_EQ(mask.contour_key, data->serial);
}

TEST_F(FrameBufferMask, RasterisingRecordsTheContourDataAndItsSerial) {
    const auto a = make_contour_data({{{1, 1}, {9, 1}, {9, 9}, {1, 9}}});
    const auto b = make_contour_data({{{1, 1}, {9, 1}, {9, 9}, {1, 9}}});
    ASSERT_NE(a->serial, b->serial);
    Frame_Buffer_Mask mask;
    ASSERT_EQ(mask.establish_configuration(12, 12, 0, 0), 0);

    mask.clear_and_rasterize_mask(VT_Contour_Set(a.get()));
    EXPECT_EQ(mask.contour_key, a->serial);
    EXPECT_EQ(mask.contour_data.get(), a.get());
    EXPECT_EQ(a->reference_count.load(), 2);  // `a` and the mask
    // Centres 1.5 .. 8.5 inside: byte 0 keeps only pixel 0, byte 1 clears
    // pixel 8 and keeps 9..11 and the padding.
    EXPECT_EQ(mask.image->rows[5][0], 0x80);
    EXPECT_EQ(mask.image->rows[5][1], 0x7F);
    EXPECT_EQ(mask.image->rows[0][0], 0xFF);

    mask.clear_and_rasterize_mask(VT_Contour_Set(b.get()));
    EXPECT_EQ(mask.contour_key, b->serial);
    EXPECT_EQ(a->reference_count.load(), 1);

    // A set without contours clips everything away and has key 0.
    mask.clear_and_rasterize_mask(VT_Contour_Set());
    EXPECT_EQ(mask.contour_key, 0);
    EXPECT_FALSE(mask.contour_data);
    for (std::int32_t y = 0; y < 12; ++y) {
        EXPECT_EQ(mask.image->rows[y][0], 0xFF);
        EXPECT_EQ(mask.image->rows[y][1], 0xFF);
    }
}

TEST_F(FrameBufferMask, CountersCountEveryCall) {
    const std::int64_t configurations = Frame_Buffer_Mask::configuration_count();
    const std::int64_t rasterizations = Frame_Buffer_Mask::rasterization_count();
    Frame_Buffer_Mask mask;
    mask.establish_configuration(4, 4, 0, 0);
    mask.establish_configuration(5, 5, 0, 0);
    VX_Fail_Allocations(0, 1);
    mask.establish_configuration(6, 6, 0, 0);  // failed, still counted
    VX_Fail_Allocations(0, 0);
    mask.clear_and_rasterize_mask(VT_Contour_Set());
    EXPECT_EQ(Frame_Buffer_Mask::configuration_count() - configurations, 3);
    EXPECT_EQ(Frame_Buffer_Mask::rasterization_count() - rasterizations, 1);
}

TEST_F(FrameBufferMask, AllocatedThroughTheObjectAllocator) {
    const auto before = VX_Allocation_Statistics();
    auto* mask = new Frame_Buffer_Mask;
    ASSERT_NE(mask, nullptr);
    delete mask;
    const auto after = VX_Allocation_Statistics();
    EXPECT_EQ(after.allocations - before.allocations, 1);
    EXPECT_EQ(after.frees - before.frees, 1);
    VX_Fail_Allocations(0, 1);
    EXPECT_EQ(new Frame_Buffer_Mask, nullptr);
}

}  // namespace
