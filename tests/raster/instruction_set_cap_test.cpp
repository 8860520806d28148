// How TARNWICK_ISA caps the instruction-set level the row loops run at.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "raster/pixel_loops.h"
#include "support/run_program.h"
#include "white_box/level_printing.h"

namespace tarnwick_test {
namespace {

using namespace tarnwick;

TEST(InstructionSetCap, ASettingNamesTheLevelItCapsAt) {
    EXPECT_EQ(instruction_set_cap("scalar"), Instruction_Set::scalar);
    EXPECT_EQ(instruction_set_cap("sse2"), Instruction_Set::sse2);
    EXPECT_EQ(instruction_set_cap("sse41"), Instruction_Set::sse41);
    EXPECT_EQ(instruction_set_cap("avx2"), Instruction_Set::avx2);
    EXPECT_EQ(instruction_set_cap("neon"), Instruction_Set::neon);
}

TEST(InstructionSetCap, NoSettingOrAnUnknownOneCapsNothing) {
    for (const char* setting : {static_cast<const char*>(nullptr), "", "AVX2", "sse4.1", "avx512", "scalar ", "NEON"})
        EXPECT_EQ(instruction_set_cap(setting), highest_instruction_set) << (setting ? setting : "(none)");
}

TEST(InstructionSetCap, OnlyTheLevelNamesAndNoSettingAreKnown) {
    for (const char* setting : {static_cast<const char*>(nullptr), "scalar", "sse2", "sse41", "avx2", "neon"})
        EXPECT_TRUE(instruction_set_setting_known(setting)) << (setting ? setting : "(none)");
    for (const char* setting : {"", "AVX2", "sse4.1", "avx512", "scalar ", "none", "NEON"})
        EXPECT_FALSE(instruction_set_setting_known(setting)) << setting;
}

TEST(InstructionSetCap, TheChoiceIsTheBestOfferedLevelUpToTheCap) {
    ASSERT_EQ(pixel_loops_for(Instruction_Set::scalar), &scalar_pixel_loops);
    for (const Instruction_Set cap : all_instruction_sets) {
        const Instruction_Set chosen = best_instruction_set(cap);
        EXPECT_LE(static_cast<int>(chosen), static_cast<int>(cap));
        EXPECT_NE(pixel_loops_for(chosen), nullptr) << instruction_set_name(chosen);
        for (int above = static_cast<int>(chosen) + 1; above <= static_cast<int>(cap); ++above)
            EXPECT_EQ(pixel_loops_for(static_cast<Instruction_Set>(above)), nullptr)
                << instruction_set_name(static_cast<Instruction_Set>(above)) << " is offered but not chosen";
    }
}

// The build holds the levels of its target architecture and no other: the
// baseline level of the target is always offered, and every level is
// offered only on its own architecture.
TEST(InstructionSetCap, TheTargetOffersItsBaselineLevelAndNoForeignOne) {
#if defined(__x86_64__)
    EXPECT_NE(pixel_loops_for(Instruction_Set::sse2), nullptr);
    EXPECT_EQ(pixel_loops_for(Instruction_Set::neon), nullptr);
#elif defined(__aarch64__)
    EXPECT_NE(pixel_loops_for(Instruction_Set::neon), nullptr);
    for (const Instruction_Set x86 : {Instruction_Set::sse2, Instruction_Set::sse41, Instruction_Set::avx2})
        EXPECT_EQ(pixel_loops_for(x86), nullptr) << instruction_set_name(x86);
#else
    EXPECT_EQ(offered_instruction_sets(), std::vector<Instruction_Set>{Instruction_Set::scalar});
#endif
}

// What report_instruction_set, a process of its own, chose with
// TARNWICK_ISA set to `setting`.
std::string run_child(const char* setting) {
    const char* runner = target_runner();
    const std::string command = std::string("TARNWICK_ISA=") + setting + " " +
                                (runner ? std::string("'") + runner + "' " : std::string()) + "'" +
                                REPORT_INSTRUCTION_SET_PATH + "' 2>&1";
    std::FILE* child = popen(command.c_str(), "r");
    if (!child) return "(could not start the child)";
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, child)) output += buffer;
    const int status = pclose(child);
    if (status != 0) output += "(child failed)";
    return output;
}

TEST(InstructionSetCap, TheEnvironmentVariableCapsTheLevelOfAProcess) {
    for (const Instruction_Set cap : all_instruction_sets) {
        const std::string output = run_child(instruction_set_name(cap));
        const std::string expected =
            std::string("chosen level: ") + instruction_set_name(best_instruction_set(cap)) + "\n";
        EXPECT_NE(output.find(expected), std::string::npos)
            << "TARNWICK_ISA=" << instruction_set_name(cap) << " gave:\n"
            << output;
    }
}

}  // namespace
}  // namespace tarnwick_test
