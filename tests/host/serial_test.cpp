// Serials past the 32-bit range: still unique and ascending, with no
// overflow of the counter anywhere.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "vexa/contour.h"
#include "vexa/object.h"

namespace {

TEST(Serial, UniqueAndAscendingPastTheThirtyTwoBitRange) {
    const std::int64_t counter = VEXA.object_counter.load();
    for (const std::int64_t start : {std::int64_t{std::numeric_limits<std::int32_t>::max()} - 1,
                                     std::int64_t{std::numeric_limits<std::uint32_t>::max()} - 1}) {
        SCOPED_TRACE(start);
        VEXA.object_counter.store(start);
        const VT_Contour_Data a, b, c;
        EXPECT_EQ(a.serial, start + 1);
        EXPECT_EQ(b.serial, start + 2);
        EXPECT_EQ(c.serial, start + 3);
    }
    // A counter a host set to the largest serial moves on without a signed
    // overflow (which the sanitizer build would report) to a new serial.
    VEXA.object_counter.store(std::numeric_limits<std::int64_t>::max() - 1);
    const VT_Contour_Data last, past;
    EXPECT_EQ(last.serial, std::numeric_limits<std::int64_t>::max());
    EXPECT_NE(past.serial, last.serial);
    // Nothing made here is alive any more.
    VEXA.object_counter.store(counter + 1000000);
}

}  // namespace
