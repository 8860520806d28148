// What a cached mask answers for: its contour data, by serial, and the
// window it was built for. Renderers of other window sizes sharing the
// cache, and contour data made 2^32 objects later, miss.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mask/mask_cache.h"
#include "mask/select_mask.h"

using tarnwick::Mask_Cache_Data;
using tarnwick::mask_matches;

namespace {

VT_Counted_Pointer<VT_Contour_Data> triangle(double shift) {
    VT_Counted_Pointer<VT_Contour_Data> data(new VT_Contour_Data);
    data->contours = {{{1 + shift, 1}, {9 + shift, 1}, {9 + shift, 5}}};
    return data;
}

TEST(MaskKey, AMaskMatchesOnlyItsContoursSizeAndOrigin) {
    const auto a = triangle(0), b = triangle(2);
    Frame_Buffer_Mask mask;
    mask.establish_configuration(10, 6, 0, 0);
    mask.clear_and_rasterize_mask(VT_Contour_Set(a.get()));
    const struct {
        const char* name;
        std::int64_t contours;
        std::int32_t width, height, x, y;
        bool matches;
    } cases[] = {
        {"its own key", a->serial, 10, 6, 0, 0, true},
        {"other contours", b->serial, 10, 6, 0, 0, false},
        {"wider window", a->serial, 11, 6, 0, 0, false},
        {"lower window", a->serial, 10, 5, 0, 0, false},
        {"other origin", a->serial, 10, 6, 1, 0, false},
        {"serial 2^32 further", a->serial + (std::int64_t{1} << 32), 10, 6, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mask_matches(mask, c.contours, c.width, c.height, c.x, c.y), c.matches) << c.name;

    // A negative size gives a raster of no pixels, the one it answers for.
    Frame_Buffer_Mask empty;
    empty.establish_configuration(-3, 6, 0, 0);
    empty.clear_and_rasterize_mask(VT_Contour_Set(a.get()));
    EXPECT_TRUE(mask_matches(empty, a->serial, -3, 6, 0, 0));
    EXPECT_FALSE(mask_matches(empty, a->serial, 3, 6, 0, 0));

    // Without a raster a mask answers for no window.
    Frame_Buffer_Mask unconfigured;
    unconfigured.contour_key = a->serial;
    EXPECT_FALSE(mask_matches(unconfigured, a->serial, 0, 0, 0, 0));
}

// One cache that renderers of several window sizes share.
class MaskKeySharing : public ::testing::Test {
protected:
    void select_at(const VT_Contour_Set& set, std::int32_t width, std::int32_t height) {
        const Frame_Buffer_Mask* selected = tarnwick::select_mask(*cache, set, width, height);
        const Frame_Buffer_Mask* head = cache->head;
        ASSERT_EQ(selected, head);
        ASSERT_TRUE(head && head->image);
        EXPECT_EQ(head->contour_key, set.data()->serial);
        EXPECT_EQ(head->image->width, width);
        EXPECT_EQ(head->image->height, height);
    }

    VT_Counted_Pointer<Mask_Cache_Data> cache{new Mask_Cache_Data};
};

TEST_F(MaskKeySharing, SharedCacheKeepsOneMaskPerWindowSize) {
    const auto a = triangle(0);
    const VT_Contour_Set set(a.get());
    select_at(set, 10, 6);
    const Frame_Buffer_Mask* small = cache->head;
    select_at(set, 20, 12);
    EXPECT_NE(cache->head, small);
    EXPECT_EQ(cache->mask_count, 2);

    // Back at the first size: found, moved to the head, not built again.
    const std::int64_t configured = Frame_Buffer_Mask::configuration_count();
    select_at(set, 10, 6);
    EXPECT_EQ(cache->head, small);
    EXPECT_EQ(Frame_Buffer_Mask::configuration_count(), configured);
    EXPECT_EQ(cache->mask_count, 2);
}

TEST_F(MaskKeySharing, ContoursMade2To32ObjectsLaterGetAMaskOfTheirOwn) {
    const std::int64_t counter = VEXA.object_counter.load();
    {
        const auto first = triangle(0);
        select_at(VT_Contour_Set(first.get()), 24, 16);
        VEXA.object_counter.store(first->serial + (std::int64_t{1} << 32) - 1);
        const auto later = triangle(6);
        ASSERT_NE(later->serial, first->serial);
        select_at(VT_Contour_Set(later.get()), 24, 16);
        EXPECT_EQ(cache->mask_count, 2);
        cache->clear();
    }
    // Nothing made since is alive: back near the old count for later tests.
    VEXA.object_counter.store(counter + 1000000);
}

}  // namespace
