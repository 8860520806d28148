// vexa-draw never reports lost drawing as success: memory the host library
// could not find is exit 3 with the draw it happened at, and an option the
// renderer rejects is said on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/vexa_draw_fixture.h"

namespace {

using tarnwick_test::Program_Result;

class VexaDrawLosses : public tarnwick_test::Vexa_Draw_Test {};

TEST_F(VexaDrawLosses, ARejectedMagicColourIsSaidWithItsConsequence) {
    // Indexed, with a clip and "Use Mask": the rejected establish leaves the
    // slots passing images to the device whole, index 245 and clip ignored.
    const std::string scene = write_scene(R"({"window": [3, 1], "color_system": "indexed", "color_buffer": true,
        "options": {"Magic Color": 300, "Use Mask": true}, "clips": {"left": [[[0, 0], [1, 0], [1, 1], [0, 1]]]},
        "draws": [{"at": [0, 0], "index8": [[245, 7, 8]], "clip": "left"},
                  {"establish": {"Magic Color": 9}},
                  {"establish": {"Magic Color": -1}},
                  {"at": [0, 0], "index8": [[245]]}]})");
    const Program_Result result = vexa_draw({scene, "-o", path("out.png"), "--trace", path("calls.jsonl")});
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error,
              "vexa-draw: " + scene +
                  ": options[\"Magic Color\"]: the renderer rejects \"Magic Color\" 300 (outside 0..255 in the indexed "
                  "colour system): its establish left the image actions as they were, so images reach the output "
                  "device as they are, with no transparent index and no clip mask\nvexa-draw: " +
                  scene +
                  ": draws[2].establish[\"Magic Color\"]: the renderer rejects \"Magic Color\" -1 (outside 0..255 in "
                  "the indexed colour system): its establish at draws[2] left the image actions as they were, so "
                  "images keep the handling of the establish before\n");
    // What the first message says: the whole image reached the device.
    const std::vector<std::string> calls = trace_lines();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], R"({"slot": 101, "start": [0, 0], "end": [2, 0], "row_step": 3, "rows": [[245, 7, 8]]})");
}

TEST_F(VexaDrawLosses, AnAcceptedMagicColourSaysNothing) {
    const std::string scene = write_scene(R"({"window": [1, 1], "color_system": "indexed",
        "options": {"Magic Color": 255}, "draws": [{"establish": {"Magic Color": 0}}]})");
    const Program_Result result = vexa_draw({scene, "-o", path("out.png")});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_error, "");
}

// Every allocation the host library makes for the program is refused in
// turn, from the first on: either all of them from there (N,-1) or that one
// alone (N,1). Each run ends in exit 3 with one line and no file, or draws
// the very picture and trace of a run without refusal: a refusal the
// program can do without (an option's default it replaces, say) changes
// nothing. The runs go on until refusing everything from N on no longer
// stops the program.
TEST_F(VexaDrawLosses, EveryRefusedAllocationIsTheWholePictureOrExit3WithOneLineAndNoFile) {
    const std::string scene = write_scene(R"({"window": [64, 64], "options": {"Use Mask": true},
        "clips": {"corner": [[[0, 0], [20, 0], [0, 20]]], "edge": [[[0, 0], [64, 0], [64, 2]]]},
        "draws": [{"at": [0, 3], "rgb32": [[[1, 2, 3, 255]]], "clip": "corner"},
                  {"at": [0, 3], "rgb32": [[[1, 2, 3, 255]]], "clip": "edge"},
                  {"establish": {"Use Mask": true}},
                  {"at": [0, 3], "rgb32": [[[1, 2, 3, 255]]], "clip": "corner"}]})");
    const std::string draw = " \"$0\" " + scene + " -o out.png --trace calls.jsonl";
    ASSERT_EQ(shell(draw).exit_code, 0);
    const std::string picture = contents(path("out.png"));
    const std::string trace = contents(path("calls.jsonl"));
    std::filesystem::remove(path("out.png"));
    std::filesystem::remove(path("calls.jsonl"));

    // Whether the run with `setting` drew the whole picture; if not, that it
    // failed as it should.
    std::vector<std::string> losses_while_drawing;
    const auto whole = [&](const std::string& setting) {
        const Program_Result result = shell("VEXA_FAIL_ALLOCATIONS=" + setting + draw);
        if (result.exit_code == 0) {
            EXPECT_EQ(contents(path("out.png")), picture) << setting << ": exit 0 with another picture";
            EXPECT_EQ(contents(path("calls.jsonl")), trace) << setting << ": exit 0 with another trace";
            std::filesystem::remove(path("out.png"));
            std::filesystem::remove(path("calls.jsonl"));
            return true;
        }
        const std::string& message = result.standard_error;
        EXPECT_EQ(result.exit_code, 3) << setting << ": " << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << setting << ": " << message;
        EXPECT_EQ(files(), std::vector<std::string>{"scene.json"}) << setting;
        const std::string source = "vexa-draw: " + scene + ": ";
        if (message.rfind(source + "draws[", 0) == 0)
            losses_while_drawing.push_back(
                message.substr(source.size(), message.find(':', source.size()) - source.size()));
        return false;
    };
    // Up to the first allocation from which refusing every one costs the
    // program nothing, allocation `skip` is refused: all from there, or it
    // alone.
    int whole_with_one_refused = 0;
    for (int skip = 0; !whole(std::to_string(skip) + ",-1"); ++skip) {
        ASSERT_LT(skip, 1000) << "the program never drew the scene whole";
        if (whole(std::to_string(skip) + ",1")) ++whole_with_one_refused;
    }
    // The masks of draws 0 and 1, and the options of the establish at draw 2.
    for (const char* draw_place : {"draws[0]", "draws[1]", "draws[2]"})
        EXPECT_NE(std::find(losses_while_drawing.begin(), losses_while_drawing.end(), draw_place),
                  losses_while_drawing.end())
            << draw_place;
    // Some refusals cost the program nothing (a default value it replaces).
    EXPECT_GT(whole_with_one_refused, 0);
}

}  // namespace
