// The highlight pattern and the two ways loops test a pixel against it.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "raster/highlight_pattern.h"
#include "raster/image_rows.h"

using tarnwick::forwarder_column_phase;
using tarnwick::Highlight_Pattern;
using tarnwick::is_pattern_pixel;
using tarnwick::pattern_row_phase;
using tarnwick::pattern_row_word;
using tarnwick::writer_column_phase;

namespace {

TEST(HighlightPattern, RowWords) {
    const struct {
        int row;
        std::uint32_t word;
    } rows[] = {{0, 0x80000001u}, {1, 0x40000002u}, {15, 0x00018000u}, {16, 0x00018000u}, {31, 0x80000001u}};
    for (const auto& r : rows) EXPECT_EQ(Highlight_Pattern[r.row], r.word) << "row " << r.row;
    for (int r = 0; r < 32; ++r) {
        EXPECT_EQ(std::popcount(Highlight_Pattern[r]), 2) << "row " << r;
        EXPECT_EQ(Highlight_Pattern[r], Highlight_Pattern[31 - r]) << "row " << r;
    }
}

bool writer_marks(std::int32_t x, std::int32_t y) {
    return is_pattern_pixel(pattern_row_word(y), writer_column_phase(x));
}
bool forwarder_marks(std::int32_t x, std::int32_t y) {
    return is_pattern_pixel(pattern_row_word(y), forwarder_column_phase(x));
}

TEST(HighlightPattern, DevicePixelsOfBothConventions) {
    const struct {
        std::int32_t x, y;
        bool writer, forwarder;
    } pixels[] = {
        {0, 0, true, true}, {31, 0, true, false}, {5, 5, true, false}, {-1, -1, true, false}, {1, 0, false, true},
    };
    for (const auto& p : pixels) {
        EXPECT_EQ(writer_marks(p.x, p.y), p.writer) << "writer (" << p.x << ", " << p.y << ")";
        EXPECT_EQ(forwarder_marks(p.x, p.y), p.forwarder) << "forwarder (" << p.x << ", " << p.y << ")";
    }
}

// x mod 32 in 0..31, also for negative x.
std::int64_t mod32(std::int64_t x) { return ((x % 32) + 32) % 32; }

TEST(HighlightPattern, MarksTheTwoDiagonalsOfTheDeviceGrid) {
    // Writers mark x = y and x + y = 31 (mod 32); forwarders the same one
    // column to the right.
    for (std::int32_t y = -70; y <= 70; ++y) {
        for (std::int32_t x = -70; x <= 70; ++x) {
            const bool on_diagonals = mod32(x - y) == 0 || mod32(x + y) == 31;
            const bool shifted = mod32(x - 1 - y) == 0 || mod32(x - 1 + y) == 31;
            ASSERT_EQ(writer_marks(x, y), on_diagonals) << "(" << x << ", " << y << ")";
            ASSERT_EQ(forwarder_marks(x, y), shifted) << "(" << x << ", " << y << ")";
        }
    }
    // The phases of the extreme coordinates are their low five bits.
    EXPECT_EQ(pattern_row_phase(INT32_MIN), 0u);
    EXPECT_EQ(pattern_row_phase(INT32_MAX), 31u);
    EXPECT_EQ(writer_column_phase(INT32_MIN), 0u);
    EXPECT_EQ(forwarder_column_phase(INT32_MIN), 31u);
}

TEST(HighlightPattern, LoopPhasesFollowTheOriginDownRowsAndAlongPixels) {
    // Image row k of an image whose pattern origin is (x0, y0) is device row
    // y0 - k; pixel i is device column x0 + i.
    for (const VT_DCI_Point origin : {VT_DCI_Point{0, 0}, VT_DCI_Point{-33, 5}, VT_DCI_Point{INT32_MIN, INT32_MAX},
                                      VT_DCI_Point{INT32_MAX, INT32_MIN}}) {
        for (const std::int64_t offset : {std::int64_t{0}, std::int64_t{1}, std::int64_t{31}, std::int64_t{32},
                                          std::int64_t{77}, std::int64_t{1} << 33}) {
            const std::int64_t y = std::int64_t{origin.y} - offset;
            const std::int64_t x = std::int64_t{origin.x} + offset;
            EXPECT_EQ(tarnwick::row_phase_at(origin, offset), static_cast<std::uint32_t>(mod32(y))) << "row " << y;
            EXPECT_EQ(tarnwick::column_phase_at(origin.x, offset), static_cast<std::uint32_t>(mod32(x)))
                << "column " << x;
            EXPECT_EQ(forwarder_column_phase(x), static_cast<std::uint32_t>(mod32(x - 1))) << "column " << x;
        }
    }
}

}  // namespace
