// How TARNWICK_ISA caps the instruction-set level the row loops run at.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "raster/instruction_sets.h"
#include "support/run_program.h"
#include "white_box/level_printing.h"
#include "white_box/reported_levels.h"

namespace tarnwick_test {
namespace {

using namespace tarnwick;

// The level a setting caps at, and whether it is known: a level's name caps
// at that level; no setting, or a name of no level, caps nothing.
TEST(InstructionSetCap, ASettingCapsAtTheLevelItNames) {
    const char* const no_cap = instruction_set_name(all_instruction_sets().back());
    const struct {
        const char* setting;
        const char* cap;
        bool known;
    } cases[] = {
        {nullptr, no_cap, true}, {"scalar", "scalar", true}, {"sse2", "sse2", true},  {"sse41", "sse41", true},
        {"avx2", "avx2", true},  {"avx512", "avx512", true}, {"neon", "neon", true},  {"", no_cap, false},
        {"AVX2", no_cap, false}, {"sse4.1", no_cap, false},  {"sse9", no_cap, false}, {"scalar ", no_cap, false},
        {"none", no_cap, false}, {"NEON", no_cap, false},
    };
    for (const auto& c : cases) {
        const char* shown = c.setting ? c.setting : "(none)";
        EXPECT_STREQ(instruction_set_name(instruction_set_cap(c.setting)), c.cap) << shown;
        EXPECT_EQ(instruction_set_setting_known(c.setting), c.known) << shown;
    }
}

TEST(InstructionSetCap, TheChoiceIsTheBestOfferedLevelUpToTheCap) {
    ASSERT_NE(pixel_loops_for(scalar_instruction_set), nullptr);
    for (const Instruction_Set cap : all_instruction_sets()) {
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
    const auto offered = [](const char* name) { return pixel_loops_for(*instruction_set_named(name)) != nullptr; };
#if defined(__x86_64__)
    EXPECT_TRUE(offered("sse2"));
    EXPECT_FALSE(offered("neon"));
#elif defined(__aarch64__)
    EXPECT_TRUE(offered("neon"));
    for (const char* x86 : {"sse2", "sse41", "avx2", "avx512"}) EXPECT_FALSE(offered(x86)) << x86;
#else
    for (const char* simd : {"sse2", "sse41", "avx2", "avx512", "neon"}) EXPECT_FALSE(offered(simd)) << simd;
    EXPECT_EQ(offered_instruction_sets(), std::vector<Instruction_Set>{scalar_instruction_set});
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

// The level a process should choose under a cap, worked out apart from the
// module's own choice: the highest level up to the cap that this build holds
// and that the operating system reports for the CPU.
Instruction_Set expected_choice(Instruction_Set cap) {
    Instruction_Set choice = scalar_instruction_set;
    for (const Instruction_Set level : built_instruction_sets())
        if (static_cast<int>(level) <= static_cast<int>(cap) && system_reports(level).value_or(false)) choice = level;
    return choice;
}

TEST(InstructionSetCap, TheEnvironmentVariableCapsTheLevelOfAProcess) {
    for (const Instruction_Set cap : all_instruction_sets()) {
        const std::string output = run_child(instruction_set_name(cap));
        const std::string expected = std::string("chosen level: ") + instruction_set_name(expected_choice(cap)) + "\n";
        EXPECT_NE(output.find(expected), std::string::npos)
            << "TARNWICK_ISA=" << instruction_set_name(cap) << " gave:\n"
            << output;
    }
}

}  // namespace
}  // namespace tarnwick_test
