// File identities tell files apart by device and inode together: inode
// numbers repeat from one file system to the next.
#include <gtest/gtest.h>

#include "vexa_draw/file_identity.h"

namespace {

using vexa_draw::File_Identity;

struct Identities {
    const char* name;
    File_Identity a;
    File_Identity b;
    bool same;
};

void PrintTo(const Identities& identities, std::ostream* out) { *out << identities.name; }

class FileIdentities : public ::testing::TestWithParam<Identities> {};

TEST_P(FileIdentities, AreOneFileOnlyWhenDeviceInodeAndNewNameAgree) {
    const auto& [name, a, b, same] = GetParam();
    EXPECT_EQ(a == b, same);
    EXPECT_EQ(b == a, same);
    // As keys of an ordered map (the decoded PNG files), too.
    EXPECT_EQ(!(a < b) && !(b < a), same);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, FileIdentities,
    ::testing::Values(Identities{"TheSameFile", {8, 1234, {}}, {8, 1234, {}}, true},
                      Identities{"OnlyTheDeviceDiffers", {8, 1234, {}}, {9, 1234, {}}, false},
                      Identities{"OnlyTheDeviceDiffersForANewFile", {8, 2, "out.png"}, {9, 2, "out.png"}, false},
                      Identities{"OnlyTheInodeDiffers", {8, 1234, {}}, {8, 1235, {}}, false},
                      Identities{"OnlyTheNewNameDiffers", {8, 2, "a.png"}, {8, 2, "b.png"}, false},
                      Identities{"AFileAndANewNameInIt", {8, 2, {}}, {8, 2, "a.png"}, false}),
    [](const ::testing::TestParamInfo<Identities>& info) { return std::string(info.param.name); });

}  // namespace
