// TARNWICK_THREADS as vexa-draw reports it from what the module says: a value
// that is none of the module's forms is warned of, by --version and by a
// drawing run, and the module keeps its default thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tools/vexa_draw_fixture.h"

namespace {

using tarnwick_test::Program_Result;

class VexaDrawThreadSetting : public tarnwick_test::Vexa_Draw_Test {
protected:
    // --version with TARNWICK_THREADS set to `setting` (unset when null).
    Program_Result version(const char* setting) const {
        if (!setting) return shell("unset TARNWICK_THREADS; \"$0\" --version");
        return shell(std::string("TARNWICK_THREADS='").append(setting).append("' \"$0\" --version"));
    }
    // The "threads N" line of --version's output; empty without one.
    static std::string threads_line(const std::string& text) {
        const std::size_t at = text.find("\nthreads ");
        return at == std::string::npos ? "" : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    }
};

TEST_F(VexaDrawThreadSetting, ASettingOfNoKnownFormIsWarnedOfAndKeepsTheDefault) {
    const Program_Result unset = version(nullptr);
    ASSERT_EQ(unset.exit_code, 0) << unset.standard_error;
    const std::string default_threads = threads_line(unset.standard_output);
    ASSERT_NE(default_threads, "") << unset.standard_output;
    EXPECT_EQ(unset.standard_output.find("warning"), std::string::npos) << unset.standard_output;

    for (const char* setting : {"", "0", "-1", " 4", "4x", "+4", "0x10", "65", "99999999999", "cores:", "cores:0"}) {
        SCOPED_TRACE(std::string("TARNWICK_THREADS=\"") + setting + "\"");
        const Program_Result result = version(setting);
        EXPECT_EQ(result.exit_code, 0) << result.standard_error;
        EXPECT_EQ(threads_line(result.standard_output), default_threads);
        EXPECT_NE(result.standard_output.find(std::string("\nwarning: TARNWICK_THREADS=\"") + setting +
                                              "\" is not a thread setting"),
                  std::string::npos)
            << result.standard_output;
    }
    for (const char* setting : {"3", "64", "cores", "cores:2"}) {
        const Program_Result result = version(setting);
        EXPECT_EQ(result.standard_output.find("warning"), std::string::npos)
            << setting << ": " << result.standard_output;
    }
}

TEST_F(VexaDrawThreadSetting, ADrawingRunWarnsOnceOnStandardErrorAndDraws) {
    write_scene(R"({"window": [1, 1]})");
    const Program_Result run = shell("TARNWICK_THREADS=4x TARNWICK_ISA=sse4.1 \"$0\" scene.json -o out.png");
    EXPECT_EQ(run.exit_code, 0);
    // Both settings in the one warning line.
    EXPECT_EQ(run.standard_error.rfind("vexa-draw: warning: TARNWICK_ISA=\"sse4.1\" names no instruction-set level", 0),
              0u)
        << run.standard_error;
    EXPECT_NE(run.standard_error.find("; TARNWICK_THREADS=\"4x\" is not a thread setting"), std::string::npos)
        << run.standard_error;
    EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1);
    EXPECT_EQ(files(), (std::vector<std::string>{"out.png", "scene.json"}));
}

}  // namespace
