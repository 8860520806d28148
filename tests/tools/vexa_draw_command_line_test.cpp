// vexa-draw's command line: --version, usage errors and the instruction-set
// setting it passes on to the module.
#include <gtest/gtest.h>

#include "tools/vexa_draw_fixture.h"

namespace {

using tarnwick_test::Program_Result;

// Every test gets a new, empty folder from the fixture, so files() lists only what that test and
// its runs have written.
class VexaDrawCommandLine : public tarnwick_test::Vexa_Draw_Test {};

TEST_F(VexaDrawCommandLine, VersionNamesTheProgramTheModuleAndTheLevel) {
    const Program_Result result = vexa_draw({"--version", "--module", TARNWICK_MODULE_PATH});
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error, "");
    const std::string& text = result.standard_output;
    // rfind with position 0 looks at the start only, so the program line, the module line and the
    // level line must open the output in this order.
    EXPECT_EQ(text.rfind("vexa-draw " TARNWICK_TEST_VERSION "\nmodule " TARNWICK_MODULE_PATH " " TARNWICK_TEST_VERSION
                         "\ninstruction set ",
                         0),
              0u)
        << text;
    // 17 is the length of "\ninstruction set ", so level_at is where the level's name begins.
    const std::size_t level_at = text.find("\ninstruction set ") + 17;
    // Keeps the line end as part of the level, so the comparisons below match the whole rest of
    // the line. Without a line end, find gives npos, the length wraps to a huge number, and substr
    // returns the remaining text, which matches none of them.
    const std::string level = text.substr(level_at, text.find('\n', level_at) + 1 - level_at);
    EXPECT_TRUE(level == "scalar\n" || level == "sse2\n" || level == "sse41\n" || level == "avx2\n" ||
                level == "avx512\n" || level == "neon\n")
        << text;
    EXPECT_TRUE(files().empty());
}

TEST_F(VexaDrawCommandLine, VersionShowsTheThreadsTheRendererMayDrawOn) {
    const Program_Result given = vexa_draw({"--threads", "3", "--version"});
    EXPECT_EQ(given.exit_code, 0) << given.standard_error;
    EXPECT_NE(given.standard_output.find("\nthreads 3\n"), std::string::npos) << given.standard_output;
    // The setting holds for this one command only; "$0" is the program as shell() names it.
    const Program_Result one = shell("TARNWICK_THREADS=1 \"$0\" --version");
    EXPECT_NE(one.standard_output.find("\nthreads 1\n"), std::string::npos) << one.standard_output;
}

TEST_F(VexaDrawCommandLine, VersionShowsTheLevelASettingCapsTo) {
    const Program_Result result = shell("TARNWICK_ISA=scalar \"$0\" --version");
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_NE(result.standard_output.find("\ninstruction set scalar\n"), std::string::npos) << result.standard_output;
}

// The level is spelled "sse41", so "sse4.1" is unknown. It brings a warning and not a failure:
// both runs exit with 0.
TEST_F(VexaDrawCommandLine, AnUnknownInstructionSetSettingIsWarnedOfEverywhere) {
    const std::string warning = "TARNWICK_ISA=\"sse4.1\" names no instruction-set level";
    const Program_Result version = shell("TARNWICK_ISA=sse4.1 \"$0\" --version");
    EXPECT_EQ(version.exit_code, 0);
    // With --version the warning belongs to the report on standard output, whereas the drawing run
    // below keeps it on standard error.
    EXPECT_NE(version.standard_output.find("warning: " + warning), std::string::npos) << version.standard_output;

    // A drawing run says so on standard error, and still draws.
    write_scene(R"({"window": [1, 1]})");
    const Program_Result run = shell("TARNWICK_ISA=sse4.1 \"$0\" scene.json -o out.png");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_error.rfind("vexa-draw: warning: " + warning, 0), 0u) << run.standard_error;
    // A single line end means that the warning is all the run had to say.
    EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1);
    EXPECT_EQ(files(), (std::vector<std::string>{"out.png", "scene.json"}));
}

TEST_F(VexaDrawCommandLine, VersionWithAModuleThatCannotLoadExits1) {
    const Program_Result result = vexa_draw({"--version", "--module", path("missing.vxm")});
    EXPECT_EQ(result.exit_code, 1);
    // The program's own line is printed even though the module fails to load, and nothing about
    // the module follows it on standard output.
    EXPECT_EQ(result.standard_output, "vexa-draw " TARNWICK_TEST_VERSION "\n");
    EXPECT_EQ(result.standard_error.rfind("vexa-draw: " + path("missing.vxm") + ": ", 0), 0u) << result.standard_error;
}

TEST_F(VexaDrawCommandLine, VersionWithWhatOnlyDrawingUsesIsAUsageError) {
    write_scene(R"({"window": [1, 1]})");
    // The first two differ only in order: the clash must be found whether --version comes before
    // or after the scene.
    const std::vector<std::vector<std::string>> usages{{"--version", "scene.json"},
                                                       {"scene.json", "--version"},
                                                       {"--version", "-o", "out.png"},
                                                       {"--version", "--trace", "calls.jsonl"},
                                                       {"--version", "--scale", "2"}};
    for (const auto& arguments : usages) {
        const Program_Result result = vexa_draw(arguments);
        // Labelled by the second argument, because the first is --version in most of these lists.
        EXPECT_EQ(result.exit_code, 64) << arguments[1];
        EXPECT_EQ(result.standard_output, "") << arguments[1];
        const std::string& message = result.standard_error;
        EXPECT_EQ(message.rfind("vexa-draw: ", 0), 0u) << message;
        EXPECT_NE(message.find(" excludes "), std::string::npos) << message;
        EXPECT_NE(message.find("--version"), std::string::npos) << message;
        EXPECT_NE(result.standard_error.find("; see vexa-draw --help\n"), std::string::npos) << result.standard_error;
    }
    // The refused runs must leave neither out.png nor calls.jsonl behind.
    EXPECT_EQ(files(), std::vector<std::string>{"scene.json"});
}

TEST_F(VexaDrawCommandLine, UsageErrorsExit64WithOneLinePointingAtHelp) {
    // The first two lack the value their option takes, and the fourth names two scenes. Some lists
    // hold one argument only, so the label below is arguments[0].
    const std::vector<std::vector<std::string>> usages{
        {"-o"}, {"--trace"}, {"--colour"}, {"a.json", "b.json"}, {"-o", "out.png", "-q"}};
    for (const auto& arguments : usages) {
        const Program_Result result = vexa_draw(arguments);
        const std::string& message = result.standard_error;
        EXPECT_EQ(result.exit_code, 64) << arguments[0];
        EXPECT_EQ(message.rfind("vexa-draw: ", 0), 0u) << message;
        // Exactly one line end, so the reason and the pointer to --help share a line.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_NE(message.find("; see vexa-draw --help\n"), std::string::npos) << message;
    }
    EXPECT_TRUE(files().empty());
}

TEST_F(VexaDrawCommandLine, HelpListsTheOptionsAndExits0) {
    const Program_Result result = vexa_draw({"--help"});
    EXPECT_EQ(result.exit_code, 0);
    for (const char* option : {"--output", "--trace", "--module", "--version"})
        EXPECT_NE(result.standard_output.find(option), std::string::npos) << option;
}

}  // namespace
