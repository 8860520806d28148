// How TARNWICK_ISA caps the instruction-set level the row loops run at.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "raster/pixel_loops.h"
#include "support/run_program.h"

namespace tarnwick {
namespace {

TEST(Instruction_Set_Cap, ASettingNamesTheLevelItCapsAt) {
    EXPECT_EQ(instruction_set_cap("scalar"), Instruction_Set::scalar);
    EXPECT_EQ(instruction_set_cap("sse2"), Instruction_Set::sse2);
    EXPECT_EQ(instruction_set_cap("sse41"), Instruction_Set::sse41);
    EXPECT_EQ(instruction_set_cap("avx2"), Instruction_Set::avx2);
    EXPECT_EQ(instruction_set_cap("neon"), Instruction_Set::neon);
}

TEST(Instruction_Set_Cap, NoSettingOrAnUnknownOneCapsNothing) {
    for (const char* setting : {static_cast<const char*>(nullptr), "", "AVX2", "sse4.1", "avx512", "scalar ", "NEON"})
        EXPECT_EQ(instruction_set_cap(setting), highest_instruction_set) << (setting ? setting : "(none)");
}

TEST(Instruction_Set_Cap, TheChoiceIsTheBestOfferedLevelUpToTheCap) {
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
TEST(Instruction_Set_Cap, TheTargetOffersItsBaselineLevelAndNoForeignOne) {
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

// Run only as a child of the test below, in a process of its own with
// TARNWICK_ISA set: prints what the process chose.
TEST(Instruction_Set_Cap, DISABLED_ReportChoice) {
    const Instruction_Set chosen = selected_instruction_set();
    ASSERT_EQ(&pixel_loops(), pixel_loops_for(chosen));
    std::printf("chosen level: %s\n", instruction_set_name(chosen));
}

std::string this_program() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::string run_child(const char* setting) {
    const char* runner = tarnwick_test::target_runner();
    const std::string command = std::string("TARNWICK_ISA=") + setting + " " +
                                (runner ? std::string("'") + runner + "' " : std::string()) + "'" + this_program() +
                                "' --gtest_also_run_disabled_tests"
                                " --gtest_filter=Instruction_Set_Cap.DISABLED_ReportChoice 2>&1";
    std::FILE* child = popen(command.c_str(), "r");
    if (!child) return "(could not start the child)";
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, child)) output += buffer;
    const int status = pclose(child);
    if (status != 0) output += "(child failed)";
    return output;
}

TEST(Instruction_Set_Cap, TheEnvironmentVariableCapsTheLevelOfAProcess) {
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
}  // namespace tarnwick
