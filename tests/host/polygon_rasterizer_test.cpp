// The clip-mask rasteriser, driven through Frame_Buffer_Mask, against the
// point-sampling winding rule of support/winding_reference.h.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "support/random_polygons.h"
#include "support/winding_reference.h"
#include "vexa/frame_buffer_mask.h"

namespace {

using tarnwick_test::Box;
using tarnwick_test::Contour;
using tarnwick_test::make_contour_data;

// A raster's size in pixels and the device position of its pixel (0, 0): raster pixel (i, j) is
// device pixel (origin_x + i, origin_y + j).
struct Raster_Case {
    std::int32_t width;
    std::int32_t height;
    std::int32_t origin_x;
    std::int32_t origin_y;
};

// Bits run from the most significant down: x = 10 is in byte 1 under the mask 0x80 >> 2 = 0x20. A
// set bit means the pixel is outside the contours, a clear one that it is inside.
bool bit_set(const VT_Image& raster, std::int32_t x, std::int32_t y) {
    return (raster.rows[y][x >> 3] & (0x80u >> (x & 7))) != 0;
}

// Configures `mask` for the raster and rasterises `data` into it.
void rasterize(Frame_Buffer_Mask& mask, const Raster_Case& raster_case, VT_Contour_Data* data) {
    // The configuration must succeed, with result 0, before anything is rasterised. A failed
    // ASSERT leaves only this helper, so callers have to check for it before they use the image.
    ASSERT_EQ(
        mask.establish_configuration(raster_case.width, raster_case.height, raster_case.origin_x, raster_case.origin_y),
        0);
    mask.clear_and_rasterize_mask(VT_Contour_Set(data));
}

// Rasterises `contours` into a fresh mask and checks every pixel that no
// edge passes through against the rule. Returns the number of pixels
// skipped for lying on an edge.
std::int64_t expect_mask_matches_rule(const Raster_Case& raster_case, std::vector<Contour> contours) {
    const auto data = make_contour_data(std::move(contours));
    Frame_Buffer_Mask mask;
    rasterize(mask, raster_case, data.get());
    // Reached with no image when the configuration failed; that failure is already recorded, so
    // there is nothing left to compare.
    if (!mask.image) return 0;
    const VT_Image& raster = *mask.image;
    // Exact on-edge test: grid coordinates make the rule's products exact.
    const auto comparison =
        tarnwick_test::compare_with_winding_rule(raster, raster_case.origin_x, raster_case.origin_y, data.get(), 0.0);
    EXPECT_FALSE(comparison.mismatch_x.has_value())
        << "first wrong pixel at raster (" << comparison.mismatch_x.value_or(0) << ", " << comparison.mismatch_y
        << "), device (" << raster_case.origin_x + comparison.mismatch_x.value_or(0) << ", "
        << raster_case.origin_y + comparison.mismatch_y << ")";
    return comparison.skipped;
}

// Random self-intersecting polygons and stars of either orientation over
// rasters of every tail length and origin offsets; case number = seed.
TEST(PolygonRasterizer, MatchesWindingRuleOnRandomContours) {
    std::int64_t pixels = 0;
    std::int64_t skipped = 0;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("case " + std::to_string(seed));
        // Each case gets its own engine, so a failing one can be rerun from its seed without the
        // cases before it. The standard fixes the engine's sequence but not the distributions', so
        // this holds for one standard library at a time.
        std::mt19937_64 random(seed);
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        // Initialisers in braces are evaluated left to right, so a seed always draws width, height
        // and origins in this order.
        const Raster_Case raster_case{pick(1, 77), pick(1, 40), pick(-60, 60), pick(-60, 60)};
        // Reaches 15 pixels past the raster on each side, so edges also cross its borders or miss
        // it altogether.
        const Box around{raster_case.origin_x - 15.0, raster_case.origin_y - 15.0,
                         raster_case.origin_x + raster_case.width + 15.0,
                         raster_case.origin_y + raster_case.height + 15.0};
        std::vector<Contour> contours;
        const int contour_count = pick(1, 4);
        for (int c = 0; c < contour_count; ++c) {
            if (pick(0, 1)) {
                contours.push_back(tarnwick_test::random_polygon(random, around, pick(3, 14)));
            } else {
                const double cx = tarnwick_test::random_grid_value(random, around.left, around.right);
                const double cy = tarnwick_test::random_grid_value(random, around.bottom, around.top);
                contours.push_back(tarnwick_test::random_star(random, cx, cy, 2, pick(3, 40), pick(3, 20), pick(0, 1)));
            }
        }
        skipped += expect_mask_matches_rule(raster_case, std::move(contours));
        pixels += std::int64_t{raster_case.width} * raster_case.height;
        // Stops at the first bad case, so the output is not flooded by later ones.
        if (HasFailure()) break;
    }
    // The comparison must have covered nearly every pixel.
    EXPECT_LT(skipped * 100, pixels);
}

// Concentric stars of alternating orientation cancel pairwise (rings); of
// one orientation they stack (winding 2 and more, still inside).
TEST(PolygonRasterizer, MatchesWindingRuleOnNestedContoursOfBothOrientations) {
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("case " + std::to_string(seed));
        std::mt19937_64 random(seed);
        // Even seeds alternate the orientation from ring to ring; odd seeds give every ring the
        // same one.
        const bool alternate = seed % 2 == 0;
        std::vector<Contour> contours;
        for (int ring = 0; ring < 5; ++ring) {
            // Ring 0 spans radii 27 to 29.5, ring 1 21 to 23.5, and ring 4 3 to 5.5, which leaves
            // 3.5 between one range and the next. The largest still fits the 67 x 63 raster around
            // (33.25, 31.75).
            const double inner = 30.0 - 6 * ring - 3;
            contours.push_back(tarnwick_test::random_star(random, 33.25, 31.75, inner, inner + 2.5, 9 + ring,
                                                          alternate && ring % 2 == 1));
        }
        expect_mask_matches_rule(Raster_Case{67, 63, 0, 0}, std::move(contours));
    }
}

// Expected masks written out from the rule for shapes whose pixels can be
// listed by hand: `inside(x, y)` for device pixel (x, y).
template <class Inside> void expect_mask(const Raster_Case& raster_case, std::vector<Contour> contours, Inside inside) {
    const auto data = make_contour_data(std::move(contours));
    Frame_Buffer_Mask mask;
    // Stops here if the configuration failed, because the loops below read the image.
    ASSERT_NO_FATAL_FAILURE(rasterize(mask, raster_case, data.get()));
    for (std::int32_t j = 0; j < raster_case.height; ++j) {
        for (std::int32_t i = 0; i < raster_case.width; ++i) {
            // Widened before adding, so an origin near the limit of 32 bits cannot overflow.
            const std::int64_t x = std::int64_t{raster_case.origin_x} + i;
            const std::int64_t y = std::int64_t{raster_case.origin_y} + j;
            // Negated because a set bit marks a pixel outside.
            ASSERT_EQ(bit_set(*mask.image, i, j), !inside(x, y)) << "device pixel (" << x << ", " << y << ")";
        }
    }
}

// The two vertex orders run round the same rectangle in opposite directions, so their windings
// have opposite signs and cancel where such rectangles overlap.
Contour rectangle(double left, double bottom, double right, double top, bool clockwise = false) {
    if (clockwise) return {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
    return {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
}

// Both ends are included.
bool in_range(std::int64_t v, std::int64_t first, std::int64_t last) { return v >= first && v <= last; }

TEST(PolygonRasterizer, RectangleCoversThePixelsWhoseCentresItHolds) {
    // Centres x + 0.5 in (2.25, 10.75) and y + 0.5 in (1.25, 5.75).
    expect_mask(Raster_Case{13, 9, 0, 0}, {rectangle(2.25, 1.25, 10.75, 5.75)},
                [](std::int64_t x, std::int64_t y) { return in_range(x, 2, 10) && in_range(y, 1, 5); });
}

TEST(PolygonRasterizer, RectangleAtAnOriginOffset) {
    // Column -8 has its centre at -7.5, right of -7.75, so it is the first one inside; rounding
    // the edge toward zero would start at -7. Column 3 is the last, since the next centre, 4.5, is
    // past 4.25.
    expect_mask(Raster_Case{21, 6, -13, 1000}, {rectangle(-7.75, 1001.25, 4.25, 1003.75, true)},
                [](std::int64_t x, std::int64_t y) { return in_range(x, -8, 3) && in_range(y, 1001, 1003); });
}

TEST(PolygonRasterizer, HoleOfOppositeOrientationIsOutside) {
    // The hole's edges at 4.75 and 9.75 take in the centres 5.5 to 9.5, hence columns 5 to 9.
    // There the windings +1 and -1 sum to 0.
    auto ring = [](std::int64_t x, std::int64_t y) {
        return in_range(x, 1, 18) && in_range(y, 1, 14) && !(in_range(x, 5, 9) && in_range(y, 4, 8));
    };
    expect_mask(Raster_Case{20, 16, 0, 0},
                {rectangle(0.75, 0.75, 18.75, 14.75), rectangle(4.75, 3.75, 9.75, 8.75, true)}, ring);
}

TEST(PolygonRasterizer, OverlapOfOneOrientationStaysInside) {
    // The inner rectangle adds no pixels to the outer one; its winding is 2. An even-odd rule
    // would cut a hole here.
    auto both = [](std::int64_t x, std::int64_t y) {
        return (in_range(x, 1, 18) && in_range(y, 1, 14)) || (in_range(x, 5, 9) && in_range(y, 4, 8));
    };
    expect_mask(Raster_Case{20, 16, 0, 0}, {rectangle(0.75, 0.75, 18.75, 14.75), rectangle(4.75, 3.75, 9.75, 8.75)},
                both);
}

TEST(PolygonRasterizer, SelfIntersectingContourFillsByNonZeroWinding) {
    // A bow tie: two triangles meeting at (8.25, 8), winding +1 and -1, both
    // inside: the centres with |x + 0.5 - 8.25| < |y + 0.5 - 8| < 8.
    const Contour bow_tie{{0.25, 0}, {16.25, 0}, {0.25, 16}, {16.25, 16}};
    expect_mask(Raster_Case{17, 17, 0, 0}, {bow_tie}, [](std::int64_t x, std::int64_t y) {
        // For row 3, cy is -4.5, so the columns with |x - 7.75| < 4.5 are inside, which are 4 to
        // 12. The quarter in 8.25 keeps every centre off the slanted edges, so no pixel is a tie.
        const double cx = x + 0.5 - 8.25;
        const double cy = y + 0.5 - 8;
        return std::fabs(cx) < std::fabs(cy) && std::fabs(cy) < 8;
    });
}

TEST(PolygonRasterizer, PentagramCentreHasWindingTwoAndIsInside) {
    // Star polygon {5/2}: the central pentagon is wound twice.
    Contour star;
    // The factor 2 visits every second corner of a regular pentagon, in the order 0, 2, 4, 1, 3,
    // which makes the outline cross itself. Rounding to 1/256 puts the points on a grid where the
    // reference rule's products are exact.
    for (int k = 0; k < 5; ++k) {
        const double angle = 2 * std::numbers::pi * (2 * k) / 5 + 0.3;
        star.push_back(
            {std::round((50 + 40 * std::cos(angle)) * 256) / 256, std::round((50 + 40 * std::sin(angle)) * 256) / 256});
    }
    const auto data = make_contour_data({star});
    // Confirms with the reference rule that the centre really is wound twice before the mask is
    // judged. The sign depends only on the direction of travel.
    ASSERT_EQ(std::abs(tarnwick_test::winding_number(*data, 50.5, 50.5)), 2);
    Frame_Buffer_Mask mask;
    ASSERT_NO_FATAL_FAILURE(rasterize(mask, Raster_Case{101, 101, 0, 0}, data.get()));
    EXPECT_FALSE(bit_set(*mask.image, 50, 50));
    expect_mask_matches_rule(Raster_Case{101, 101, 0, 0}, {star});
}

TEST(PolygonRasterizer, DegenerateContoursEncloseNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // All of these go into one mask, so a single pixel from one of them fails the test. The last
    // three would still cover part of the raster if only the bad vertex were dropped, so the whole
    // contour has to go.
    const std::vector<Contour> nothing{
        {},
        {{1, 1}},
        {{1, 1}, {30, 20}},
        {{1, 1}, {30, 1}, {15, 1}},  // all on one horizontal line
        {{1, 1}, {1, 1}, {1, 1}, {1, 1}},  // one point repeated
        {{-5, -5}, {30, -5}, {30, nan}, {-5, 30}},  // a NaN anywhere drops the contour
        {{-5, -5}, {inf, -5}, {30, 30}, {-5, 30}},
        {{-5, -5}, {30, -5}, {30, 30}, {-5, -inf}},
    };
    expect_mask(Raster_Case{19, 11, 0, 0}, nothing, [](std::int64_t, std::int64_t) { return false; });
}

TEST(PolygonRasterizer, DuplicatePointsAndCollinearVerticesChangeNothing) {
    // The rectangle from (2.25, 1.25) to (10.75, 5.75) with corners repeated, extra points along
    // two sides and the first point given again at the end. The mask must be that of the plain
    // rectangle.
    const Contour square_with_repeats{{2.25, 1.25}, {2.25, 1.25},  {6.5, 1.25},  {10.75, 1.25}, {10.75, 1.25},
                                      {10.75, 3.5}, {10.75, 5.75}, {2.25, 5.75}, {2.25, 5.75},  {2.25, 1.25}};
    expect_mask(Raster_Case{13, 9, 0, 0}, {square_with_repeats},
                [](std::int64_t x, std::int64_t y) { return in_range(x, 2, 10) && in_range(y, 1, 5); });
}

TEST(PolygonRasterizer, ValidContoursStillCountBesideIgnoredOnes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The broken contours stand before and after the good one, so neither may stop the rasteriser
    // or leave anything behind. The two-point line crosses the rectangle but encloses nothing.
    expect_mask(Raster_Case{13, 9, 0, 0},
                {{{nan, nan}, {nan, 1}, {1, nan}}, rectangle(2.25, 1.25, 10.75, 5.75), {{0, 0}, {20, 20}}},
                [](std::int64_t x, std::int64_t y) { return in_range(x, 2, 10) && in_range(y, 1, 5); });
}

TEST(PolygonRasterizer, HugeCoordinatesAreHandledWithoutScanningThem) {
    const double huge = 1e300;
    const double max = std::numeric_limits<double>::max();
    // Covering squares, a hole in one of them, and a far-away triangle.
    expect_mask(Raster_Case{29, 7, -3, 2}, {rectangle(-huge, -huge, huge, huge)},
                [](std::int64_t, std::int64_t) { return true; });
    // The width max - (-max) overflows to infinity in a double, so the result must not depend on
    // such a difference being finite.
    expect_mask(Raster_Case{29, 7, -3, 2}, {rectangle(-max, -max, max, max, true)},
                [](std::int64_t, std::int64_t) { return true; });
    // The hole's top and bottom, 3.75 and 5.25, hold only the centre 4.5, so just row 4 is cut, in
    // columns 1 to 8.
    expect_mask(Raster_Case{29, 7, -3, 2},
                {rectangle(-huge, -huge, huge, huge), rectangle(0.75, 3.75, 9.25, 5.25, true)},
                [](std::int64_t x, std::int64_t y) { return !(in_range(x, 1, 8) && in_range(y, 4, 4)); });
    expect_mask(Raster_Case{29, 7, -3, 2}, {{{huge, huge}, {max, huge}, {huge, max}}},
                [](std::int64_t, std::int64_t) { return false; });
    // Strips reaching far out whose crossings with the raster are exact:
    // vertical edges at x = 3.25 and 9.75, and rows between y = 2.25 and 5.75.
    expect_mask(Raster_Case{29, 7, -3, 2}, {rectangle(3.25, -huge, 9.75, huge)},
                [](std::int64_t x, std::int64_t) { return in_range(x, 3, 9); });
    expect_mask(Raster_Case{29, 7, -3, 0}, {rectangle(-max, 2.25, huge, 5.75, true)},
                [](std::int64_t, std::int64_t y) { return in_range(y, 2, 5); });
}

TEST(PolygonRasterizer, RasterAtTheEdgesOf32BitDeviceCoordinates) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    // The last column is the largest 32-bit value itself, and origin plus width is one more than
    // 32 bits can hold. The left edge at max - 6.25 lies between the centres max - 6.5 and max -
    // 5.5, so column max - 6 is the first inside.
    expect_mask(Raster_Case{11, 5, max - 10, min}, {rectangle(max - 6.25, min + 1.0, max + 100.0, min + 3.0)},
                [](std::int64_t x, std::int64_t y) {
                    return x >= max - 6 && in_range(y, std::int64_t{min} + 1, std::int64_t{min} + 2);
                });
}

TEST(PolygonRasterizer, EdgesOutsideTheRasterAreDroppedOrCountedWhole) {
    // 4,000 edges in a zig-zag far to the right, and a contour around the
    // raster whose left edge counts for every pixel of its rows.
    Contour zig_zag;
    // Each pass adds two vertices, and with the closing edge that makes 4,000 edges. All lie at x
    // = 1e6 or beyond, so they cannot change a pixel of a raster 33 wide.
    for (int k = 0; k < 2000; ++k) {
        zig_zag.push_back({1e6 + k, 0});
        zig_zag.push_back({1e6 + k + 0.5, 30});
    }
    Contour around;
    // The bottom side is cut into 1000 short pieces from x = -10 to 40, all on y = -10, below the
    // raster. The finished contour encloses the whole raster, so every pixel should come out
    // inside.
    for (int k = 0; k <= 1000; ++k) around.push_back({-10.0 + k * 0.05, -10});
    around.push_back({40, 40});
    around.push_back({-10, 40});
    expect_mask_matches_rule(Raster_Case{33, 20, 0, 0}, {zig_zag, around});
}

TEST(PolygonRasterizer, PaddingBitsAfterTheLastPixelStaySet) {
    // The rectangle covers the raster entirely, so the only bits still set are those past the last
    // pixel.
    const auto data = make_contour_data({rectangle(-100, -100, 100, 100)});
    // The widths lie around the byte and 32-bit boundaries, such as 7 and 9 or 31 and 33, and none
    // is a multiple of 8, so every row ends in padding.
    for (std::int32_t width : {1, 7, 9, 13, 31, 33}) {
        Frame_Buffer_Mask mask;
        ASSERT_EQ(mask.establish_configuration(width, 3, 0, 0), 0);
        mask.clear_and_rasterize_mask(VT_Contour_Set(data.get()));
        for (std::int32_t y = 0; y < 3; ++y) {
            // Runs over all the bits of the row instead of stopping at the width. For width 13,
            // bits 0 to 12 must be clear and every bit from 13 on must be set.
            for (std::int32_t x = 0; x < mask.image->row_bytes * 8; ++x)
                ASSERT_EQ(bit_set(*mask.image, x, y), x >= width) << "width " << width << " bit " << x;
        }
    }
}

}  // namespace
