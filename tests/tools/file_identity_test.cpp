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

class File_Identities : public ::testing::TestWithParam<Identities> {};

TEST_P(File_Identities, are_one_file_only_when_device_inode_and_new_name_agree) {
    const auto& [name, a, b, same] = GetParam();
    EXPECT_EQ(a == b, same);
    EXPECT_EQ(b == a, same);
    // As keys of an ordered map (the decoded PNG files), too.
    EXPECT_EQ(!(a < b) && !(b < a), same);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, File_Identities,
    ::testing::Values(Identities{"the_same_file", {8, 1234, {}}, {8, 1234, {}}, true},
                      Identities{"only_the_device_differs", {8, 1234, {}}, {9, 1234, {}}, false},
                      Identities{"only_the_device_differs_for_a_new_file", {8, 2, "out.png"}, {9, 2, "out.png"}, false},
                      Identities{"only_the_inode_differs", {8, 1234, {}}, {8, 1235, {}}, false},
                      Identities{"only_the_new_name_differs", {8, 2, "a.png"}, {8, 2, "b.png"}, false},
                      Identities{"a_file_and_a_new_name_in_it", {8, 2, {}}, {8, 2, "a.png"}, false}),
    [](const ::testing::TestParamInfo<Identities>& info) { return std::string(info.param.name); });

}  // namespace
