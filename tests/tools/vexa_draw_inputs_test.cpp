// Where vexa-draw takes a scene from: files, standard input, pipes and
// FIFOs, read once however often the program goes through the scene; and
// what it says when the scene is not a readable file or has more after it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tools/vexa_draw_fixture.h"

namespace {

using tarnwick_test::Program_Result;

// A scene whose clips follow its draws, so that drawing it needs a second
// pass over the text, and whose trace shows that the draws were all made.
const std::string two_pass_scene = R"({"window": [4, 2], "color_buffer": false, "options": {"Use Mask": true},
    "draws": [{"at": [0, 1], "index8": [[1, 2, 3, 4]]}, {"at": [0, 0], "index8": [[5, 6]], "clip": "left"}],
    "clips": {"left": [[[0, 0], [1, 0], [1, 2], [0, 2]]]}})";

class VexaDrawInputs : public tarnwick_test::Vexa_Draw_Test {};

TEST_F(VexaDrawInputs, StandardInputPipesAndFifosGiveWhatTheFileGives) {
    write_scene(two_pass_scene);
    ASSERT_EQ(vexa_draw({path("scene.json"), "-o", path("file.png"), "--trace", path("file.jsonl")}).exit_code, 0);
    const std::string picture = contents(path("file.png"));
    const std::string trace = contents(path("file.jsonl"));
    ASSERT_FALSE(trace.empty());
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);

    const char* commands[] = {
        R"("$0" - -o out.png --trace out.jsonl < scene.json)",
        R"(cat scene.json | "$0" - -o out.png --trace out.jsonl)",
        R"(cat scene.json | "$0" /dev/stdin -o out.png --trace out.jsonl)",
        R"(cat scene.json > fifo & "$0" fifo -o out.png --trace out.jsonl; status=$?; wait; exit $status)",
    };
    for (const char* command : commands) {
        const Program_Result result = shell(command);
        EXPECT_EQ(result.exit_code, 0) << command << "\n" << result.standard_error;
        EXPECT_EQ(contents(path("out.png")), picture) << command;
        EXPECT_EQ(contents(path("out.jsonl")), trace) << command;
    }
}

TEST_F(VexaDrawInputs, ABadSceneOnStandardInputIsNamedSo) {
    write_scene(R"({"window": [0, 1]})");
    const Program_Result result = shell(R"(cat scene.json | "$0" - -o out.png)");
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.standard_error.rfind("vexa-draw: standard input: window[0]: ", 0), 0u) << result.standard_error;
}

TEST_F(VexaDrawInputs, AFolderOrAnUnreadableFileIsOneLineAndExit2) {
    std::filesystem::create_directory(path("folder"));
    for (const std::string& scene : {path("folder"), std::string("/proc/self/mem")}) {
        const Program_Result result = vexa_draw({scene, "-o", path("out.png")});
        EXPECT_EQ(result.exit_code, 2) << scene;
        const std::string& message = result.standard_error;
        EXPECT_EQ(message.rfind("vexa-draw: " + scene + ": the scene cannot be read: ", 0), 0u) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
    EXPECT_EQ(files(), std::vector<std::string>{"folder"});
}

struct Trailing_Text {
    const char* name;
    std::string after;  // what follows {"window": [4, 4]}
    const char* place;  // the start of the message after "FILE: "; empty when the scene is good
};

void PrintTo(const Trailing_Text& text, std::ostream* out) { *out << text.name; }

class VexaDrawTrailingText : public tarnwick_test::Vexa_Draw_Test,
                             public ::testing::WithParamInterface<Trailing_Text> {};

TEST_P(VexaDrawTrailingText, AfterTheDocumentOnlyWhiteSpaceIsAccepted) {
    const std::string scene = write_scene("{\"window\": [4, 4]}" + GetParam().after);
    const Program_Result result = vexa_draw({scene, "-o", path("out.png")});
    if (std::string(GetParam().place).empty()) {
        EXPECT_EQ(result.exit_code, 0) << result.standard_error;
        return;
    }
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.standard_error.rfind("vexa-draw: " + scene + ": " + GetParam().place, 0), 0u)
        << result.standard_error;
    EXPECT_EQ(files(), std::vector<std::string>{"scene.json"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VexaDrawTrailingText,
    ::testing::Values(
        Trailing_Text{"WhiteSpace", " \n\t\r\n", ""},
        Trailing_Text{"NulThenGarbage", std::string("\0garbage", 8), "(top level): a NUL byte at line 1, column 19 "},
        Trailing_Text{"NulOnALaterLine", std::string("\n\n  \0", 5), "(top level): a NUL byte at line 3, column 3 "},
        Trailing_Text{"ALoneNul", std::string("\0", 1), "(top level): a NUL byte at line 1, column 19 "},
        Trailing_Text{"ASecondDocument", " {}", "(top level): malformed JSON"}),
    [](const ::testing::TestParamInfo<Trailing_Text>& info) { return std::string(info.param.name); });

}  // namespace
