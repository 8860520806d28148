/*
 * Checks how an image is split into bands of rows for several threads. The first test fixes how
 * many bands row_band_count gives for a size, thread count and threshold; the second walks the
 * bands row_band returns and checks that they join without gaps.
 */
#include "raster/row_bands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tarnwick {
namespace {

TEST(RowBands, ImagesBelowTheThresholdOrOnOneThreadAreNotSplit) {
    struct Case {
        std::int64_t rows;
        std::int64_t row_bytes;
        int threads;
        std::int64_t threshold;
        std::size_t bands;
    };
    // The largest 64-bit value; the last case multiplies 2 rows by 2^62 bytes, which is 2^63, just
    // one more than this threshold.
    constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {100, 100, 4, 10000, 16},  // exactly at the threshold
        {99, 100, 4, 10000, 1},  // one row short of it
        {100, 99, 4, 10000, 1},  // one byte a row short
        {1000, 1000, 1, 0, 1},  // one thread
        {1000, 1000, 0, 0, 1},
        {1, 1 << 30, 8, 0, 1},  // one row cannot be split
        {0, 100, 4, 0, 1},
        {100, 0, 4, 0, 1},
        {3, 8, 8, 0, 3},  // never more bands than rows
        {4096, 16384, 8, 4 << 20, 32},  // a few bands a thread
        {big, big, 2, big, 8},  // rows times bytes past 64 bits
        {2, big / 2 + 1, 2, big, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bands, row_band_count(c.rows, c.row_bytes, c.threads, c.threshold))
            << c.rows << " rows of " << c.row_bytes << " bytes, " << c.threads << " threads, threshold " << c.threshold;
}

TEST(RowBands, BandsFollowEachOtherAndCoverTheRowsInNearlyEqualSizes) {
    for (const std::int64_t first : {0, 7, -5})
        for (const std::int64_t rows : {1, 2, 31, 32, 33, 1000})
            for (const std::size_t bands : {1u, 2u, 3u, 8u, 32u}) {
                // More bands than rows would leave some band empty, against the minimum of one row
                // checked below.
                if (static_cast<std::int64_t>(bands) > rows) continue;
                SCOPED_TRACE(std::to_string(rows) + " rows from " + std::to_string(first) + " in " +
                             std::to_string(bands) + " bands");
                std::int64_t next = first;
                // Both start at the far end of their range, so the first band replaces them.
                std::int64_t smallest = rows, largest = 0;
                for (std::size_t b = 0; b < bands; ++b) {
                    const Row_Band band = row_band(first, rows, bands, b);
                    EXPECT_EQ(next, band.first_row) << "band " << b;
                    next = band.first_row + band.row_count;
                    smallest = std::min(smallest, band.row_count);
                    largest = std::max(largest, band.row_count);
                }
                EXPECT_EQ(first + rows, next);
                EXPECT_GE(smallest, 1);
                // For example 33 rows in 32 bands must give one band of 2 rows and 31 of 1.
                EXPECT_LE(largest - smallest, 1);
            }
}

}  // namespace
}  // namespace tarnwick
