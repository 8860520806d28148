// The run-time version query: the library answers the version it was built
// as, which for this tree is the version of the headers.
#include <gtest/gtest.h>

#include "vexa/version.h"

TEST(Version, TheLibraryReportsTheVersionOfItsHeaders) {
    EXPECT_EQ(VX_Version(), VEXA_VERSION);
    EXPECT_EQ(VX_Version() / 10000, VEXA_VERSION_MAJOR);
    EXPECT_STREQ(VEXA_VERSION_STRING, TARNWICK_TEST_VERSION);
}
