/*
 * Compares the calls a recording renderer received with the calls a test expects, in order.
 * expect_calls checks the arguments of each call and leaves the pixels to pixel_difference, which
 * reports just the first mismatch as text, so one wrong row does not flood the output.
 */
#include "support/call_expectations.h"
#include "support/little_endian.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "support/pixel_text.h"

namespace tarnwick_test {
namespace {

// "" when the received pixels are the expected rows, else the first pixel
// that differs, by row and column.
std::string pixel_difference(const Received_Call& call, const std::vector<std::vector<std::uint32_t>>& rows) {
    std::ostringstream out;
    const int pixel_bytes = call.slot == RGB32 ? 4 : 1;
    // The row count, and below it each row's width, must match before pixels are read, or the
    // index into call.pixels could run past its end.
    if (rows.size() != call.rows) {
        out << call.rows << " rows received, " << rows.size() << " expected";
        return out.str();
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (rows[k].size() != call.width) {
            out << "rows of " << call.width << " pixels received, row " << k << " of " << rows[k].size() << " expected";
            return out.str();
        }
        for (std::size_t i = 0; i < rows[k].size(); ++i) {
            // Received pixels lie row after row without padding: with a width of 4, pixel 1 of row
            // 2 is entry 9.
            const std::uint32_t got = call.pixels[k * call.width + i];
            if (got != rows[k][i]) {
                out << "row " << k << ", pixel " << i << ": got " << pixel_text(got, pixel_bytes) << ", expected "
                    << pixel_text(rows[k][i], pixel_bytes);
                return out.str();
            }
        }
    }
    return out.str();
}

}  // namespace

// Gives the pixel's four bytes as one number, the first byte lowest, whatever the byte order of
// the host.
std::uint32_t word(VT_RGB32 pixel) { return load_little_endian(&pixel, 4); }

void expect_calls(const std::vector<Received_Call>& calls, const std::vector<Expected_Call>& expected,
                  const VT_Renderer_Data* renderer, const VT_Rendition* rendition, Source_Bytes source) {
    // Ends the function on a mismatch, since the loop indexes both lists with the same n.
    ASSERT_EQ(calls.size(), expected.size()) << "calls received, expected";
    const auto* first = static_cast<const std::uint8_t*>(source.first);
    for (std::size_t n = 0; n < calls.size(); ++n) {
        const Received_Call& call = calls[n];
        const Expected_Call& want = expected[n];
        SCOPED_TRACE("call " + std::to_string(n) + ": " + describe(call));
        EXPECT_EQ(call.slot, want.slot) << "slot";
        EXPECT_EQ(call.renderer, renderer) << "renderer the call was made on";
        EXPECT_EQ(call.rendition, rendition) << "rendition";
        EXPECT_EQ(call.start.x, want.start.x) << "start x";
        EXPECT_EQ(call.start.y, want.start.y) << "start y";
        EXPECT_EQ(call.end.x, want.end.x) << "end x";
        EXPECT_EQ(call.end.y, want.end.y) << "end y";
        EXPECT_EQ(call.row_step, want.row_step) << "row step";
        // An expected call without a pixel pointer stands for a run drawn from a scratch row,
        // whose address the test cannot know; it must only lie outside the source bytes, where the
        // address one past the end already counts as outside.
        if (want.pixels) {
            EXPECT_EQ(call.address, want.pixels) << "pixel pointer";
        } else {
            const auto* p = static_cast<const std::uint8_t*>(call.address);
            EXPECT_TRUE(p < first || p >= first + source.size) << "a scratch-row run points into the source";
        }
        EXPECT_EQ(pixel_difference(call, want.rows), "");
        if (call.slot == RGB32) {
            EXPECT_EQ(call.count, 256) << "count";
            EXPECT_EQ(call.packing, 0x02010003u) << "packing: the bytes 3, 0, 1, 2";
        }
    }
}

}  // namespace tarnwick_test
