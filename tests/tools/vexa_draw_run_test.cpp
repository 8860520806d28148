// vexa-draw as a program: the built-in scene, its outputs and its failures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tools/vexa_draw_fixture.h"

namespace {

using tarnwick_test::Png_File;
using tarnwick_test::Program_Result;

// The macro is a string literal that the compiler joins to the rest, so the path is fixed at build
// time and the source tree must still be there when the tests run.
const std::string demo_scene_path = TARNWICK_SOURCE_DIR "/tools/vexa_draw/scenes/demo.json";

// Binary mode keeps every byte for exact comparison. A file that cannot be opened reads as an
// empty string, not as an error.
std::string file_contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class VexaDrawRun : public tarnwick_test::Vexa_Draw_Test {};

TEST_F(VexaDrawRun, DrawsTheBuiltInSceneIntoVexaDrawPngOfTheWindowSize) {
    const Program_Result result = vexa_draw({});
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error, "");
    // The whole listing is compared, so a run without arguments may leave the picture but no trace
    // or other file.
    EXPECT_EQ(files(), std::vector<std::string>{"vexa-draw.png"});

    // The expected size is read from the demo file, so a new window size there needs no change
    // here. This relies on the built-in scene matching that file, which the next test checks.
    const nlohmann::json demo = nlohmann::json::parse(file_contents(demo_scene_path));
    Png_File png;
    ASSERT_TRUE(tarnwick_test::read_png_file(path("vexa-draw.png"), png));
    EXPECT_EQ(png.width, demo["window"][0].get<std::uint32_t>());
    EXPECT_EQ(png.height, demo["window"][1].get<std::uint32_t>());
    EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(png.bit_depth, 8);
}

TEST_F(VexaDrawRun, TheBuiltInSceneIsTheDemoFile) {
    ASSERT_EQ(vexa_draw({"-o", path("built-in.png"), "--trace", path("built-in.jsonl")}).exit_code, 0);
    ASSERT_EQ(vexa_draw({demo_scene_path, "-o", path("file.png"), "--trace", path("file.jsonl")}).exit_code, 0);
    const std::string picture = file_contents(path("built-in.png"));
    // Two missing files would both read as "" and compare equal, so the picture must be shown to
    // hold something first.
    EXPECT_FALSE(picture.empty());
    EXPECT_EQ(picture, file_contents(path("file.png")));
    EXPECT_EQ(file_contents(path("built-in.jsonl")), file_contents(path("file.jsonl")));
}

TEST_F(VexaDrawRun, EveryTraceLineOfTheBuiltInSceneHasTheFieldsInOrder) {
    ASSERT_EQ(vexa_draw({"-o", path("out.png"), "--trace", path("calls.jsonl")}).exit_code, 0);
    const std::vector<std::string> lines = trace_lines();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        // ordered_json keeps the keys as they stand in the line; plain nlohmann::json sorts them,
        // and the order could not be checked.
        const auto call = nlohmann::ordered_json::parse(line);
        std::vector<std::string> keys;
        for (const auto& item : call.items()) keys.push_back(item.key());
        const int slot = call["slot"].get<int>();
        if (slot == 101) {
            EXPECT_EQ(keys, (std::vector<std::string>{"slot", "start", "end", "row_step", "rows"})) << line;
        } else {
            EXPECT_EQ(slot, 97) << line;
            EXPECT_EQ(keys, (std::vector<std::string>{"slot", "start", "end", "row_step", "rows", "count", "packing"}))
                << line;
        }
        // The rows are height rows of width pixels.
        const int width = call["end"][0].get<int>() - call["start"][0].get<int>() + 1;
        // Rows run downwards, so the start has the larger y. Start [5, 5] and end [4, 4] give
        // width 0 and height 2; end [4, 6] gives width 0 and height 0.
        const int height = call["start"][1].get<int>() - call["end"][1].get<int>() + 1;
        // An image without width or height is traced with no rows at all, so width 0 and height 2
        // still expects 0 rows.
        ASSERT_EQ(call["rows"].size(), static_cast<std::size_t>(width > 0 && height > 0 ? height : 0)) << line;
        for (const auto& row : call["rows"]) EXPECT_EQ(row.size(), static_cast<std::size_t>(width)) << line;
    }
}

TEST_F(VexaDrawRun, NamesTheModuleThatCannotBeLoadedAndExits1) {
    // The scene has to be valid: it is read before the module, and a bad one would end the run
    // with 2 instead of 1.
    const std::string scene = write_scene(R"({"window": [1, 1]})");
    const std::string not_a_module = write_scene("not a shared library", "text.vxm");
    const std::string missing = path("missing.vxm");
    // Three ways to fail: no such file, a file that is no shared library, and a real library
    // without the expected export.
    for (const std::string& module : {missing, not_a_module, std::string(VEXA10_LIBRARY_PATH)}) {
        const Program_Result result = vexa_draw({scene, "-o", path("out.png"), "--module", module});
        EXPECT_EQ(result.exit_code, 1) << module;
        // rfind with position 0 can match only at the start, so this tests for a prefix; the
        // loader's reason after it is left open.
        EXPECT_EQ(result.standard_error.rfind("vexa-draw: " + module + ": ", 0), 0u) << result.standard_error;
        EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1)
            << result.standard_error;
    }
    // The host library holds no renderer: the loader's reason names the export.
    EXPECT_NE(vexa_draw({scene, "--module", VEXA10_LIBRARY_PATH}).standard_error.find("VX_Renderer"),
              std::string::npos);
    // Only the two inputs remain: neither out.png nor, from the last run without -o, the default
    // vexa-draw.png.
    EXPECT_EQ(files(), (std::vector<std::string>{"scene.json", "text.vxm"}));
}

// A module named without a slash is the file of that name here, as for
// every other file the program is given, not one the loader searches for.
TEST_F(VexaDrawRun, AModuleNamedWithoutAFolderIsTheFileInTheCurrentFolder) {
    std::filesystem::copy_file(TARNWICK_MODULE_PATH, path("tarnwick10.vxm"));
    const std::string scene = write_scene(R"({"window": [2, 2]})");
    const Program_Result result = vexa_draw({scene, "-o", path("out.png"), "--module", "tarnwick10.vxm"});
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(output_png().width, 2u);
}

// Scene and module are both bad here; exit code 2 and the scene's message, instead of 1 and the
// module's, show which is read first.
TEST_F(VexaDrawRun, ReadsTheSceneBeforeTheModule) {
    const std::string scene = write_scene(R"({"window": [1]})");
    const Program_Result result = vexa_draw({scene, "--module", path("missing.vxm")});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.standard_error.rfind("vexa-draw: " + scene + ": window: ", 0), 0u) << result.standard_error;
}

TEST_F(VexaDrawRun, LoadsTheModuleGiven) {
    const Program_Result result =
        vexa_draw({write_scene(R"({"window": [2, 2]})"), "-o", path("out.png"), "--module", TARNWICK_MODULE_PATH});
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(output_png().width, 2u);
}

TEST_F(VexaDrawRun, ASceneFileThatCannotBeReadExits2) {
    const Program_Result result = vexa_draw({path("none.json"), "-o", path("out.png")});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.standard_error.rfind("vexa-draw: " + path("none.json") + ": ", 0), 0u) << result.standard_error;
    EXPECT_TRUE(files().empty());
}

TEST_F(VexaDrawRun, AnOutputThatCannotBeWrittenLeavesNoFile) {
    const std::string scene = write_scene(R"({"window": [1, 1]})");
    // Only the picture's path is unwritable. The trace could be written, yet the listing below
    // demands that it is not left behind either.
    const Program_Result result = vexa_draw({scene, "-o", path("no-folder/out.png"), "--trace", path("calls.jsonl")});
    EXPECT_NE(result.exit_code, 0);
    EXPECT_NE(result.standard_error.find(path("no-folder/out.png")), std::string::npos) << result.standard_error;
    EXPECT_EQ(files(), std::vector<std::string>{"scene.json"});
}

TEST_F(VexaDrawRun, WritesAnEmptyTraceWhenNoCallReachesTheDevice) {
    ASSERT_EQ(draw_with_trace(R"({"window": [1, 1]})").exit_code, 0);
    EXPECT_EQ(file_contents(path("calls.jsonl")), "");
}

// One refused scene: the suffix of its test name, the file's text, and the place the message must
// name. The text is a std::string because the palette cases are put together at run time.
struct Bad_Scene {
    const char* name;
    std::string text;
    const char* place;
};

// Test names show the scene rather than its bytes.
void PrintTo(const Bad_Scene& bad, std::ostream* out) { *out << bad.text; }

// A JSON array of equal colours: palette_of(2) gives [[1, 2, 3], [1, 2, 3]].
std::string palette_of(int entries) {
    std::string text;
    for (int i = 0; i < entries; ++i) text += i ? ", [1, 2, 3]" : "[1, 2, 3]";
    return "[" + text + "]";
}

class VexaDrawBadScene : public tarnwick_test::Vexa_Draw_Test, public ::testing::WithParamInterface<Bad_Scene> {};

TEST_P(VexaDrawBadScene, Exits2WithOneLineNamingFileAndPlaceAndWritesNothing) {
    const std::string scene = write_scene(GetParam().text);
    const Program_Result result = vexa_draw({scene, "-o", path("out.png"), "--trace", path("calls.jsonl")});
    EXPECT_EQ(result.exit_code, 2);
    const std::string& message = result.standard_error;
    // The ": " after the place makes the match exact: a message naming draws[0].at does not pass
    // for draws[0].
    EXPECT_EQ(message.rfind("vexa-draw: " + scene + ": " + GetParam().place + ": ", 0), 0u) << message;
    // One newline in all, and that one at the end, means exactly one complete line.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(message.back(), '\n');
    EXPECT_EQ(files(), std::vector<std::string>{"scene.json"});
}

INSTANTIATE_TEST_SUITE_P(
    EveryClass, VexaDrawBadScene,
    ::testing::Values(
        Bad_Scene{"MalformedJson", "{\"window\": [4, 4],\n \"draws\": [{\"at\": [0, 0] \"index8\": []}]}", "draws[0]"},
        Bad_Scene{"MissingWindow", R"({"draws": []})", "window"},
        Bad_Scene{"MissingAt", R"({"window": [4, 4], "draws": [{"index8": [[1]]}]})", "draws[0].at"},
        Bad_Scene{"IllTyped", R"({"window": [4, 4], "draws": [{"at": [0, "0"], "index8": []}]})", "draws[0].at[1]"},
        Bad_Scene{"UnknownKey", R"({"window": [4, 4], "draws": [{"at": [0, 0], "index8": [], "colour": 1}]})",
                  "draws[0].colour"},
        Bad_Scene{"UnequalRows",
                  R"({"window": [4, 4], "draws": [{"establish": {}}, {"establish": {}}, {"establish": {}},
                     {"at": [0, 0], "rgb32": [[[1, 2, 3, 4]], [[1, 2, 3, 4]], []]}]})",
                  "draws[3].rgb32[2]"},
        Bad_Scene{"IndexOutOfRange", R"({"window": [4, 4], "draws": [{"at": [0, 0], "index8": [[256]]}]})",
                  "draws[0].index8[0][0]"},
        Bad_Scene{"EndPointOutOfRange", R"({"window": [4, 4], "draws": [{"at": [2147483647, 0], "index8": [[1, 2]]}]})",
                  "draws[0]"},
        Bad_Scene{"PaletteOf255", R"({"window": [4, 4], "palette": )" + palette_of(255) + "}", "palette"},
        Bad_Scene{"PaletteOf257", R"({"window": [4, 4], "palette": )" + palette_of(257) + "}", "palette[256]"},
        Bad_Scene{"UnknownClip", R"({"window": [4, 4], "draws": [{"at": [0, 0], "rgb32": [], "clip": "star"}]})",
                  "draws[0].clip"},
        Bad_Scene{"WindowOverTheLimit", R"({"window": [16385, 1]})", "window[0]"},
        Bad_Scene{"NotAnObject", R"([])", "(top level)"}),
    [](const ::testing::TestParamInfo<Bad_Scene>& info) { return std::string(info.param.name); });

}  // namespace
