// Every message of vexa-draw has one form: a line that begins with
// "vexa-draw: " and names each path it concerns once.
#include <gtest/gtest.h>

#include "tools/vexa_draw_fixture.h"

namespace {

using tarnwick_test::Program_Result;

// One run of vexa-draw that must write to standard error. The exit code need not be a failure: the
// rejected "Magic Color" is reported and still ends in 0.
struct Failing_Run {
    const char* name;
    std::vector<std::string> arguments;  // "@" stands for the test's folder
    std::vector<std::string> paths;  // named in the message, each once; "@" as above
    int exit_code;
};

// GoogleTest finds this by argument type and prints the case's name in its output instead of the
// struct's raw bytes.
void PrintTo(const Failing_Run& run, std::ostream* out) { *out << run.name; }

class VexaDrawMessages : public tarnwick_test::Vexa_Draw_Test, public ::testing::WithParamInterface<Failing_Run> {
protected:
    // Replaces the first "@" only, so a text can name one path in the folder. Whatever follows the
    // "@" is joined directly to path(""): "@none/out.png" becomes that folder followed by
    // "none/out.png".
    std::string in_folder(std::string text) const {
        if (const auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, path(""));
        return text;
    }
};

TEST_P(VexaDrawMessages, BeginWithTheProgramAndNameEachPathOnce) {
    // Each case gets the same set of files, whichever of them its arguments name. Nothing called
    // "none" is created here, which is what the missing scene, missing module and unwritable
    // output cases rely on.
    write_scene(R"({"window": [2, 2], "color_system": "indexed", "options": {"Magic Color": 300}})", "rejects.json");
    write_scene(R"({"window": [2, 0]})", "bad.json");
    write_scene(R"({"window": [2, 2], "draws": [{"at": [0, 0], "png": "image.png"}]})", "png.json");
    write_scene(R"({"window": [2048, 1]})", "wide.json");
    write_scene(R"({"window": [2, 2]})");
    std::ofstream(path("image.png")) << "not a png";
    std::ofstream(path("text.vxm")) << "not a shared library";
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) arguments.push_back(in_folder(argument));
    const Program_Result result = vexa_draw(arguments);
    EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.standard_error;
    const std::string& message = result.standard_error;
    // Fatal, because back() on an empty string is undefined.
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message.back(), '\n');
    // 11 is the length of "vexa-draw: ", so the prefix is compared at the start of a line and not
    // merely searched for.
    for (std::size_t line = 0; line < message.size(); line = message.find('\n', line) + 1)
        EXPECT_EQ(message.compare(line, 11, "vexa-draw: "), 0) << message;
    // With no paths listed, as for "Usage", this checks nothing and only the form of the lines
    // counts.
    for (const std::string& named : GetParam().paths) {
        const std::string path_named = in_folder(named);
        std::size_t times = 0;
        // A path left out gives 0 and one repeated gives 2, so both fail the check below.
        for (std::size_t at = message.find(path_named); at != std::string::npos; at = message.find(path_named, at + 1))
            ++times;
        EXPECT_EQ(times, 1u) << path_named << " in " << message;
    }
}

// In "AnOutputOverItsScene" scene and output are the same path, which the message may still give
// only once; "ABadPng" expects two different paths, the scene and the image it refers to.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, VexaDrawMessages,
    ::testing::Values(
        Failing_Run{"Usage", {"--colour"}, {}, 64},
        Failing_Run{"ABadScene", {"@bad.json", "-o", "@out.png"}, {"@bad.json"}, 2},
        Failing_Run{"AMissingScene", {"@none.json", "-o", "@out.png"}, {"@none.json"}, 2},
        Failing_Run{"ABadPng", {"@png.json", "-o", "@out.png"}, {"@png.json", "@image.png"}, 2},
        Failing_Run{"AMissingModule", {"@scene.json", "--module", "@none.vxm"}, {"@none.vxm"}, 1},
        Failing_Run{"NotAModule", {"@scene.json", "--module", "@text.vxm"}, {"@text.vxm"}, 1},
        Failing_Run{"VersionWithAMissingModule", {"--version", "--module", "@none.vxm"}, {"@none.vxm"}, 1},
        Failing_Run{"AnOutputThatCannotBeWritten", {"@scene.json", "-o", "@none/out.png"}, {"@none/out.png"}, 3},
        Failing_Run{"ATraceThatCannotBeWritten",
                    {"@scene.json", "-o", "@out.png", "--trace", "@none/calls.jsonl"},
                    {"@none/calls.jsonl"},
                    3},
        Failing_Run{"AnOutputOverItsScene", {"@scene.json", "-o", "@scene.json"}, {"@scene.json"}, 3},
        Failing_Run{"AScaleTooLarge", {"@wide.json", "-o", "@out.png", "--scale", "16"}, {}, 64},
        Failing_Run{"ARejectedMagicColour", {"@rejects.json", "-o", "@out.png"}, {"@rejects.json"}, 0}),
    [](const ::testing::TestParamInfo<Failing_Run>& info) { return std::string(info.param.name); });

}  // namespace
