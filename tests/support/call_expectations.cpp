#include "support/call_expectations.h"
#include "support/little_endian.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tarnwick_test {

std::uint32_t word(VT_RGB32 pixel) { return load_little_endian(&pixel, 4); }

void expect_calls(const std::vector<Recorded_Call>& calls, const std::vector<Expected_Call>& expected,
                  const VT_Renderer_Data* renderer, const VT_Rendition* rendition, Source_Bytes source) {
    ASSERT_EQ(calls.size(), expected.size());
    const auto* first = static_cast<const std::uint8_t*>(source.first);
    for (std::size_t n = 0; n < calls.size(); ++n) {
        SCOPED_TRACE("call " + std::to_string(n));
        const Recorded_Call& call = calls[n];
        const Expected_Call& want = expected[n];
        EXPECT_EQ(call.slot, want.slot);
        EXPECT_EQ(call.renderer, renderer);
        EXPECT_EQ(call.rendition, rendition);
        EXPECT_EQ(call.start.x, want.start.x);
        EXPECT_EQ(call.start.y, want.start.y);
        EXPECT_EQ(call.end.x, want.end.x);
        EXPECT_EQ(call.end.y, want.end.y);
        EXPECT_EQ(call.row_step, want.row_step);
        if (want.pixels) {
            EXPECT_EQ(call.pixels, want.pixels);
        } else {
            const auto* p = static_cast<const std::uint8_t*>(call.pixels);
            EXPECT_TRUE(p < first || p >= first + source.size) << "a scratch-row run points into the source";
        }
        EXPECT_EQ(call.rows, want.rows);
        if (call.slot == VT_Action::Draw_DCI_RGB32_Image) {
            EXPECT_EQ(call.count, 256);
            const std::uint8_t packing[4] = {3, 0, 1, 2};
            EXPECT_EQ(std::memcmp(call.packing.bytes, packing, 4), 0);
        }
    }
}

}  // namespace tarnwick_test
