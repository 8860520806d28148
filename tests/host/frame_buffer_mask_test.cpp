#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "support/random_polygons.h"
#include "vexa/frame_buffer_mask.h"

// The global operator new of this test program, which a test may have throw
// std::bad_alloc, as a full heap would: the rasteriser's edge lists come
// from it.
namespace {
std::atomic<bool> refuse_next_global_allocation{false};
}  // namespace

void* operator new(std::size_t size) {
    if (refuse_next_global_allocation.exchange(false, std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* storage = std::malloc(size ? size : 1)) return storage;
    throw std::bad_alloc();
}
// Not inlined: g++ at -O3 would otherwise pair the inlined free with the
// allocation of the new expression and warn of a mismatch.
[[gnu::noinline]] void operator delete(void* storage) noexcept { std::free(storage); }
[[gnu::noinline]] void operator delete(void* storage, std::size_t) noexcept { std::free(storage); }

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

// Every byte of every row, padding included.
std::vector<std::uint8_t> raster_bytes(const Frame_Buffer_Mask& mask) {
    std::vector<std::uint8_t> bytes;
    const VT_Image& raster = *mask.image;
    for (std::int32_t y = 0; y < raster.height; ++y)
        bytes.insert(bytes.end(), raster.rows[y], raster.rows[y] + raster.row_bytes);
    return bytes;
}

TEST_F(FrameBufferMask, ReconfiguringAtTheSameSizeKeepsARasterOnlyTheMaskHolds) {
    const auto data = make_contour_data({{{-5, -5}, {50, -5}, {50, 50}, {-5, 50}}});  // clears every bit
    Frame_Buffer_Mask mask;
    ASSERT_EQ(mask.establish_configuration(41, 9, 0, 0), 0);
    const VT_Image* first = mask.image.get();
    mask.clear_and_rasterize_mask(VT_Contour_Set(data.get()));
    ASSERT_EQ(mask.image->rows[4][0], 0x00);

    // Alone and the same size: kept, every bit set again.
    ASSERT_EQ(mask.establish_configuration(41, 9, 3, 4), 0);
    EXPECT_EQ(mask.image.get(), first);
    EXPECT_EQ(mask.origin_x, 3);
    EXPECT_EQ(mask.origin_y, 4);
    for (const std::uint8_t byte : raster_bytes(mask)) ASSERT_EQ(byte, 0xFF);

    // Held elsewhere too: replaced, the other holder's bits left as they are.
    mask.clear_and_rasterize_mask(VT_Contour_Set(data.get()));
    const VT_Shared_Image held = mask.image;
    ASSERT_EQ(mask.establish_configuration(41, 9, 0, 0), 0);
    EXPECT_NE(mask.image.get(), held.get());
    EXPECT_EQ(held->rows[4][0], 0x00);

    // A view over storage the mask does not own is never written.
    std::vector<std::uint8_t> storage(9 * 8, 0x5A);
    mask.image.assign(VT_Image::create_view(41, 9, 1, storage.data(), 8));
    ASSERT_TRUE(mask.image);
    ASSERT_EQ(mask.establish_configuration(41, 9, 0, 0), 0);
    EXPECT_EQ(storage, std::vector<std::uint8_t>(9 * 8, 0x5A));
    EXPECT_EQ(mask.image->rows[0][0], 0xFF);
}

// Whether the allocator may hand a freed object's address out again at
// once; AddressSanitizer holds freed storage back to catch uses after free.
constexpr bool Addresses_Reused_At_Once =
#if defined(__SANITIZE_ADDRESS__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

// The host drops the mask's raster and hands it a view over bytes of its
// own, which the allocator may well place where the raster was. The mask
// knows its raster by identity, so the view is replaced, never written.
TEST_F(FrameBufferMask, AViewWhereItsFreedRasterWasIsNotTakenForItsOwn) {
    constexpr std::int32_t width = 64, height = 16, row_bytes = 8;
    int views_at_the_old_address = 0;
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<std::uint8_t> host_bytes(height * row_bytes, 0x5A);
        Frame_Buffer_Mask mask;
        ASSERT_EQ(mask.establish_configuration(width, height, 0, 0), 0);
        const void* freed = mask.image.get();
        mask.image.reset();
        mask.image.assign(VT_Image::create_view(width, height, 1, host_bytes.data(), row_bytes));
        ASSERT_TRUE(mask.image);
        if (static_cast<const void*>(mask.image.get()) == freed) ++views_at_the_old_address;
        ASSERT_EQ(mask.establish_configuration(width, height, 0, 0), 0);
        EXPECT_EQ(std::count(host_bytes.begin(), host_bytes.end(), 0x5A), height * row_bytes)
            << "trial " << trial << ": host bytes written over";
        EXPECT_EQ(mask.image->rows[0][0], 0xFF);
    }
    // The case the test is about did arise.
    if (Addresses_Reused_At_Once) {
        EXPECT_GT(views_at_the_old_address, 0);
    }
}

// However a raster was left by what came before, rasterising gives exactly
// the bytes of a mask configured and rasterised afresh.
TEST_F(FrameBufferMask, RasterisingGivesTheBitsOfAFreshMaskWhateverCameBefore) {
    const std::int32_t width = 70, height = 23;
    const auto wide = make_contour_data({{{-3, -2}, {80, 1}, {60, 30}, {2, 20}}});
    const auto small = make_contour_data({{{10.25, 3.5}, {33, 6}, {20, 17.75}}, {{40, 2}, {66, 2}, {66, 12}}});
    Frame_Buffer_Mask fresh;
    ASSERT_EQ(fresh.establish_configuration(width, height, 0, 0), 0);
    fresh.clear_and_rasterize_mask(VT_Contour_Set(small.get()));
    const std::vector<std::uint8_t> expected = raster_bytes(fresh);

    struct Case {
        const char* name;
        std::function<void(Frame_Buffer_Mask&)> before;
    };
    const Case cases[] = {
        {"rasterised with other contours",
         [&](Frame_Buffer_Mask& m) { m.clear_and_rasterize_mask(VT_Contour_Set(wide.get())); }},
        {"rasterised, then configured again",
         [&](Frame_Buffer_Mask& m) {
             m.clear_and_rasterize_mask(VT_Contour_Set(wide.get()));
             m.establish_configuration(width, height, 0, 0);
         }},
        {"bits cleared by hand, the state forgotten",
         [&](Frame_Buffer_Mask& m) {
             for (std::int32_t y = 0; y < height; y += 2) m.image->rows[y][y % 9] = 0x00;
             m.forget_raster_state();
         }},
        {"rasterised twice with the same contours",
         [&](Frame_Buffer_Mask& m) { m.clear_and_rasterize_mask(VT_Contour_Set(small.get())); }},
    };
    for (const Case& c : cases) {
        Frame_Buffer_Mask mask;
        ASSERT_EQ(mask.establish_configuration(width, height, 0, 0), 0);
        c.before(mask);
        mask.clear_and_rasterize_mask(VT_Contour_Set(small.get()));
        EXPECT_EQ(raster_bytes(mask), expected) << c.name;
    }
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

// Contours that cannot be rasterised for want of memory leave the mask
// without a raster, as a raster that cannot be allocated does: a renderer
// then knows it has no mask, rather than drawing through one that clips
// everything away or only part of what it should.
TEST_F(FrameBufferMask, ContoursWithoutMemoryToRasteriseThemLeaveNoRaster) {
    const auto data = make_contour_data({{{1, 1}, {9, 1}, {9, 9}, {1, 9}}});
    Frame_Buffer_Mask mask;
    ASSERT_EQ(mask.establish_configuration(12, 12, 0, 0), 0);
    const std::int64_t unavailable = VX_Allocation_Statistics().unavailable;
    refuse_next_global_allocation = true;
    mask.clear_and_rasterize_mask(VT_Contour_Set(data.get()));
    ASSERT_FALSE(refuse_next_global_allocation) << "the rasteriser asked for no memory";
    EXPECT_FALSE(mask.image);
    EXPECT_EQ(mask.contour_key, data->serial);
    EXPECT_EQ(VX_Allocation_Statistics().unavailable - unavailable, 1);

    // Configured again, the mask rasterises as any other.
    ASSERT_EQ(mask.establish_configuration(12, 12, 0, 0), 0);
    mask.clear_and_rasterize_mask(VT_Contour_Set(data.get()));
    ASSERT_TRUE(mask.image);
    EXPECT_EQ(mask.image->rows[5][0], 0x80);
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
