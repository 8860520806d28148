/*
 * Opens modules through VT_Module::open and checks both outcomes. A failed open gives null and
 * fills the caller's string with the path, a colon and a space, then the reason; a successful one
 * gives a module that knows its path and its renderer entry.
 */
#include <gtest/gtest.h>

#include <string>

#include "vexa/loader.h"

namespace {

TEST(ModuleLoader, MissingFileNamesThePathAndTheReason) {
    const std::string path = std::string(TARNWICK_SOURCE_DIR) + "/no/such/module.vxm";
    std::string error;
    EXPECT_EQ(VT_Module::open(path, error), nullptr);
    // rfind starting at position 0 can match only at the very front, so this is a prefix test.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(ModuleLoader, FileThatIsNoSharedObjectNamesThePathAndTheReason) {
    const std::string path = std::string(TARNWICK_SOURCE_DIR) + "/CMakeLists.txt";
    std::string error;
    EXPECT_EQ(VT_Module::open(path, error), nullptr);
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    // The 2 counts the colon and the space, so some reason text has to follow them.
    EXPECT_GT(error.size(), path.size() + 2) << error;
}

TEST(ModuleLoader, SharedObjectWithoutTheExportNamesThePathAndTheSymbol) {
    // The C library's maths part is on every machine this builds on, and
    // exports no VX_Renderer.
    const std::string path = "libm.so.6";
    std::string error;
    EXPECT_EQ(VT_Module::open(path, error), nullptr);
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find("VX_Renderer"), std::string::npos) << error;
}

TEST(ModuleLoader, OpensTheModuleAndFindsItsEntry) {
    std::string error;
    const auto module = VT_Module::open(TARNWICK_MODULE_PATH, error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_NE(module->renderer_entry(), nullptr);
    EXPECT_EQ(module->path(), TARNWICK_MODULE_PATH);
}

}  // namespace
