#include <gtest/gtest.h>

#include <set>

#include "white_box/writer_reference.h"

namespace tarnwick_test {
namespace {

// A one-row image of 32 pixels at (0, y) .. (31, y), drawn by the two
// highlighted writers with the given pattern origin; the columns that come
// out inverted (palette entry, complemented colour bytes).
std::set<std::int32_t> inverted_columns(Writer_Rule w, std::int32_t y, VT_DCI_Point origin) {
    const int bytes = pixel_bytes(w);
    Guarded_Image buffer(32, 32, bytes * 8);
    std::vector<std::uint32_t> source(32);
    for (std::uint32_t i = 0; i < 32; ++i)
        source[i] = bytes == 4 ? pack(static_cast<std::uint8_t>(i), 100, 200, 255) : i + 1;
    const std::vector<std::uint8_t> packed = source_bytes(32, bytes, [&](std::size_t i) { return source[i]; });
    Writer_Rig rig(buffer.image());
    rig.draw(w, {0, y}, {31, y}, 0, packed.data(), origin);
    std::set<std::int32_t> inverted;
    for (std::int32_t x = 0; x < 32; ++x) {
        const std::uint32_t got = buffer.get(x, y, bytes);
        const std::uint32_t mapped =
            bytes == 4 ? pack(model_complement(unpack(source[x]))) : test_palette_entry(static_cast<int>(source[x]));
        if (got == mapped)
            inverted.insert(x);
        else
            EXPECT_EQ(source[x], got) << "column " << x << " neither copied nor inverted";
    }
    return inverted;
}

TEST(HighlightPhase, PatternColumnsOfTheNamedRows) {
    struct Case {
        std::int32_t y;
        std::set<std::int32_t> columns;
    };
    // Row 31 has the same word as row 0 (and is what device row -1 would be).
    for (const Case& c : {Case{0, {0, 31}}, Case{1, {1, 30}}, Case{31, {0, 31}}, Case{5, {5, 26}}, Case{15, {15, 16}}})
        for (Writer_Rule w :
             {Writer_Rule{Pixel_Kind::index8, false, true}, Writer_Rule{Pixel_Kind::rgb32, false, true}})
            EXPECT_EQ(c.columns, inverted_columns(w, c.y, {0, c.y})) << writer_name(w) << " row " << c.y;
}

// The phases come from pattern_origin, not from the start point: origin
// (5, 3) on an image starting at column 0 puts the pattern at column phases
// 3 and 28, image pixels 30 and 23.
TEST(HighlightPhase, PhasesFollowThePatternOrigin) {
    for (Writer_Rule w : {Writer_Rule{Pixel_Kind::index8, false, true}, Writer_Rule{Pixel_Kind::rgb32, false, true}}) {
        EXPECT_EQ((std::set<std::int32_t>{23, 30}), inverted_columns(w, 4, {5, 3})) << writer_name(w);
        // Origin row -1 has row phase 31: column phases 0 and 31 again.
        EXPECT_EQ((std::set<std::int32_t>{0, 31}), inverted_columns(w, 4, {0, -1})) << writer_name(w);
    }
}

// Drawn with the start point as origin, the pattern is fixed to the device
// grid: over a 70 x 66 image the inverted pixels are exactly those with
// x = y or x + y = 31 modulo 32. An origin elsewhere moves it with the origin
// and keeps the row phase going down one per row across the wrap.
TEST(HighlightPhase, PatternIsTiedToTheDeviceGridThroughTheOrigin) {
    constexpr std::int32_t W = 70, H = 66;
    struct Case {
        VT_DCI_Point origin;
        std::int32_t dx, dy;  // device pixel (x, y) is inverted when (x + dx, y + dy) is on the grid pattern
    };
    for (const Case& c : {Case{{0, H - 1}, 0, 0}, Case{{7, 100}, 7, 100 - (H - 1)}, Case{{-3, -40}, -3, -40 - (H - 1)}})
        for (Writer_Rule w :
             {Writer_Rule{Pixel_Kind::index8, false, true}, Writer_Rule{Pixel_Kind::rgb32, false, true}}) {
            SCOPED_TRACE(std::string(writer_name(w)) + " origin " + std::to_string(c.origin.x) + ", " +
                         std::to_string(c.origin.y));
            const int bytes = pixel_bytes(w);
            Guarded_Image buffer(W, H, bytes * 8);
            const std::uint32_t value = bytes == 4 ? pack(10, 20, 30, 40) : 9;
            const std::uint32_t inverted = bytes == 4 ? pack(245, 235, 225, 40) : test_palette_entry(9);
            const std::vector<std::uint8_t> row = source_bytes(W, bytes, [&](std::size_t) { return value; });
            Writer_Rig rig(buffer.image());
            rig.draw(w, {0, H - 1}, {W - 1, 0}, 0, row.data(), c.origin);
            for (std::int32_t y = 0; y < H; ++y)
                for (std::int32_t x = 0; x < W; ++x) {
                    const std::int32_t gx = x + c.dx, gy = y + c.dy;
                    const bool on_grid = ((gx - gy) & 31) == 0 || ((gx + gy) & 31) == 31;
                    ASSERT_EQ(on_grid ? inverted : value, buffer.get(x, y, bytes)) << x << ", " << y;
                }
        }
}

}  // namespace
}  // namespace tarnwick_test
