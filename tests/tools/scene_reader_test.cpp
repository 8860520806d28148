/*
 * Checks vexa_draw::read_scene, which parses a JSON scene from text or a stream into a Scene and
 * hands its draws to an optional sink. An empty result means success; otherwise the returned
 * Scene_Error holds a place, the path to the offending element, and a problem, the message.
 * Recording_Sink keeps the draws so that a test can compare their order, pixels and geometry
 * afterwards. Good scenes have tests of their own, while bad ones are mostly Bad_Scene rows run by
 * a single parameterised test, each giving the exact place and a part of the message it must
 * produce.
 */
#include "vexa_draw/scene_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <variant>

namespace {

using vexa_draw::Image_Draw;
using vexa_draw::Image_Kind;
using vexa_draw::Renderer_Settings;
using vexa_draw::Scene;
using vexa_draw::Scene_Error;

// Keeps every draw it is handed, in order.
class Recording_Sink final : public vexa_draw::Draw_Sink {
public:
    void draw_image(const Image_Draw& image) override { draws.emplace_back(image); }
    void establish(const Renderer_Settings& settings) override { draws.emplace_back(settings); }

    // One list for both kinds of draw, so that an image and a settings change keep their order
    // relative to each other. std::get throws on an entry of the other kind, which fails the test
    // that expected it.
    std::vector<std::variant<Image_Draw, Renderer_Settings>> draws;
};

// Compares alpha as well, so a test of an entry written as [r, g, b] also checks the alpha the
// reader filled in.
bool same_color(const VT_RGB32& a, const VT_RGB32& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// "[[0, 0, 0], [1, 1, 1], ...]": `count` palette entries [i, 255 - i, 7].
std::string palette_text(int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        if (i) text += ", ";
        // Appended piece by piece: g++ 12 at -O3 warns falsely on "[" + std::string.
        text += '[';
        // The remainder keeps every component within 0..255 even past 256 entries: entry 256
        // becomes [0, 255, 7]. A palette that is too long is then wrong in its size alone.
        text += std::to_string(i % 256);
        text += ", ";
        text += std::to_string(255 - i % 256);
        text += ", 7]";
    }
    return text + "]";
}

// Only "window" is given, so everything else checked here is what the reader supplies by itself.
// ASSERT_FALSE passes when no error comes back.
TEST(SceneReader, FillsInTheDefaultsOfAMinimalScene) {
    Scene scene;
    Recording_Sink sink;
    ASSERT_FALSE(vexa_draw::read_scene(R"({"window": [3, 2]})", scene, &sink));
    EXPECT_EQ(scene.width, 3);
    EXPECT_EQ(scene.height, 2);
    EXPECT_EQ(scene.color_system, vexa_draw::Color_System::rgb32);
    EXPECT_TRUE(scene.color_buffer);
    EXPECT_TRUE(same_color(scene.clear_color, {0, 0, 0, 255}));
    EXPECT_EQ(scene.clear_index, 0);
    EXPECT_FALSE(scene.options.magic_color || scene.options.use_mask || scene.options.intercept_textures ||
                 scene.options.as_opaque || scene.options.zolt_magic_color);
    EXPECT_TRUE(scene.clips.empty());
    EXPECT_TRUE(sink.draws.empty());
}

// The sink is left out here: a scene can be read for its settings alone.
TEST(SceneReader, GivesTheBuiltInPaletteWithoutOne) {
    Scene scene;
    ASSERT_FALSE(vexa_draw::read_scene(R"({"window": [1, 1]})", scene));
    // Entry i < 216 is 51 x (i div 36, (i div 6) mod 6, i mod 6); entry i >= 216
    // the grey (i - 216) x 255 div 39.
    const struct {
        // The entries sit where the formula changes digit or branch. Entry 180 is 5 x 36, so (5,
        // 0, 0) gives red 255; 215 is 5 x 36 + 5 x 6 + 5, the white end of the cube, and 216
        // starts again at black. The grey division truncates: entry 235 is 19 x 255 div 39 = 4845
        // div 39 = 124, and entry 245 is 7395 div 39 = 189.
        int index;
        VT_RGB32 color;
    } entries[] = {
        {0, {0, 0, 0, 255}},         {1, {0, 0, 51, 255}},        {6, {0, 51, 0, 255}},        {36, {51, 0, 0, 255}},
        {180, {255, 0, 0, 255}},     {215, {255, 255, 255, 255}}, {216, {0, 0, 0, 255}},       {217, {6, 6, 6, 255}},
        {235, {124, 124, 124, 255}}, {245, {189, 189, 189, 255}}, {255, {255, 255, 255, 255}},
    };
    for (const auto& entry : entries)
        EXPECT_TRUE(same_color(scene.palette[entry.index], entry.color)) << "entry " << entry.index;
}

TEST(SceneReader, ReadsEveryKeyOfAScene) {
    std::string palette = palette_text(256);
    // Gives entry 4 an alpha of its own and leaves the others at three components. The 11 is the
    // length of "[4, 251, 7]"; the opening bracket in the search keeps it from matching inside an
    // entry such as 14 or 24.
    palette.replace(palette.find("[4, 251, 7]"), 11, "[4, 251, 7, 100]");
    // The values lie at limits where there is one: 16384 is the widest window allowed and
    // -2147483648 the least 32-bit integer. The clip points mix integers, a fraction and an
    // exponent, all of which a coordinate may be.
    const std::string text = R"({"window": [16384, 1], "color_system": "indexed", "color_buffer": false, "clear": 7,
        "options": {"Magic Color": -2147483648, "Use Mask": true, "Intercept Textures": false,
                    "As Opaque": true, "ZOLT Magic color": false},
        "clips": {"two": [[[0, 0], [1.5, 0], [0, 2e1]], [[5, 5], [6, 5], [6, 6], [5, 6]]], "none": []},
        "palette": )" + palette +
                             "}";
    Scene scene;
    ASSERT_FALSE(vexa_draw::read_scene(text, scene));
    EXPECT_EQ(scene.width, 16384);
    EXPECT_EQ(scene.color_system, vexa_draw::Color_System::indexed);
    EXPECT_FALSE(scene.color_buffer);
    EXPECT_EQ(scene.clear_index, 7);
    EXPECT_EQ(scene.options.magic_color, INT32_MIN);
    EXPECT_EQ(scene.options.use_mask, true);
    EXPECT_EQ(scene.options.intercept_textures, false);
    EXPECT_EQ(scene.options.as_opaque, true);
    EXPECT_EQ(scene.options.zolt_magic_color, false);
    // An entry of three components gets alpha 255, while entry 4 keeps the 100 it was given.
    EXPECT_TRUE(same_color(scene.palette[3], {3, 252, 7, 255}));
    EXPECT_TRUE(same_color(scene.palette[4], {4, 251, 7, 100}));
    EXPECT_TRUE(same_color(scene.palette[255], {255, 0, 7, 255}));
    // A clip without contours is still a clip: "none" must be present and empty, not dropped. The
    // sizes are asserted, not merely expected, because the indexing below relies on them.
    ASSERT_EQ(scene.clips.size(), 2u);
    EXPECT_TRUE(scene.clips.at("none").empty());
    const auto& two = scene.clips.at("two");
    ASSERT_EQ(two.size(), 2u);
    ASSERT_EQ(two[0].size(), 3u);
    EXPECT_EQ(two[0][1].x, 1.5);
    // Written as 2e1 in the scene.
    EXPECT_EQ(two[0][2].y, 20.0);
    EXPECT_EQ(two[1].size(), 4u);
}

TEST(SceneReader, HandsOverTheDrawsInOrderWithTheirGeometry) {
    // The second draw names clip "c" before "clips" has been read, so the name can only be settled
    // at the end of the scene. "at" stands after the image in the first draw and before it in the
    // second, since the order of a draw's keys is free.
    const std::string text = R"({"window": [4, 4], "draws": [
        {"index8": [[1, 2, 3], [4, 5, 6]], "at": [10, 20]},
        {"at": [-3, 7], "highlight_mode": 0, "clip": "c", "rgb32": [[[1, 2, 3, 4], [5, 6, 7, 8]]]},
        {"establish": {"Use Mask": false, "Magic Color": 300}},
        {"rgb32": [], "at": [5, 5]},
        {"index8": [[], []], "at": [5, 5]}],
        "clips": {"c": [[[0, 0], [1, 0], [1, 1]]]}})";
    Scene scene;
    Recording_Sink sink;
    ASSERT_FALSE(vexa_draw::read_scene(text, scene, &sink));
    // Settings changes count as draws too: four images and one "establish" make five. The test
    // stops here on another count, because the indexing below needs all five.
    ASSERT_EQ(sink.draws.size(), 5u);

    const auto& index8 = std::get<Image_Draw>(sink.draws[0]);
    EXPECT_EQ(index8.kind, Image_Kind::index8);
    // Rows are stored one after another in a single vector, row 0 first, with nothing between
    // them.
    EXPECT_EQ(index8.index8, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    // The end is the last pixel, not one past it, and rows run towards smaller y. Three columns
    // from x = 10 end at 10 + 3 - 1 = 12, and two rows from y = 20 end at 20 - 2 + 1 = 19.
    EXPECT_EQ(index8.end().x, 12);
    EXPECT_EQ(index8.end().y, 19);
    // The row step counts bytes: 3 pixels of one byte here, and 2 pixels of four bytes, so 8, in
    // the rgb32 image below.
    EXPECT_EQ(index8.row_step(), 3);
    // The draw gives no highlight_mode, so 64 is the default. The next image gives 0, which must
    // be kept and not taken for a missing value.
    EXPECT_EQ(index8.highlight_mode, 64);
    EXPECT_FALSE(index8.clip);

    const auto& rgb32 = std::get<Image_Draw>(sink.draws[1]);
    EXPECT_EQ(rgb32.kind, Image_Kind::rgb32);
    ASSERT_EQ(rgb32.rgb32.size(), 2u);
    EXPECT_TRUE(same_color(rgb32.rgb32[1], {5, 6, 7, 8}));
    EXPECT_EQ(rgb32.start.x, -3);
    // Two columns from x = -3 end at -3 + 2 - 1 = -2; a single row ends at the y it starts on, 7.
    EXPECT_EQ(rgb32.end().x, -2);
    EXPECT_EQ(rgb32.end().y, 7);
    EXPECT_EQ(rgb32.row_step(), 8);
    EXPECT_EQ(rgb32.highlight_mode, 0);
    EXPECT_EQ(rgb32.clip, "c");

    const auto& settings = std::get<Renderer_Settings>(sink.draws[2]);
    EXPECT_EQ(settings.use_mask, false);
    EXPECT_EQ(settings.magic_color, 300);
    // An option the "establish" object does not mention stays unset, unlike "Use Mask", which was
    // set to false.
    EXPECT_FALSE(settings.as_opaque);

    // [] is 0 x 0 with end (x - 1, y + 1); empty rows are 0 pixels wide.
    const auto& no_rows = std::get<Image_Draw>(sink.draws[3]);
    EXPECT_EQ(no_rows.end().x, 4);
    EXPECT_EQ(no_rows.end().y, 6);
    EXPECT_EQ(no_rows.row_step(), 0);
    // Two rows of no pixels still have a height of 2, so the end y is 5 - 2 + 1 = 4, where the
    // image without rows above ends at 5 - 0 + 1 = 6.
    const auto& empty_rows = std::get<Image_Draw>(sink.draws[4]);
    EXPECT_EQ(empty_rows.end().x, 4);
    EXPECT_EQ(empty_rows.end().y, 4);
    EXPECT_EQ(empty_rows.row_step(), 0);
}

TEST(SceneReader, ReadsAStreamAsItReadsText) {
    // The draws come before the window, which shows that the keys of a scene may stand in any
    // order.
    std::istringstream in(R"({"draws": [{"at": [1, 1], "index8": [[9]]}], "window": [2, 2]})");
    Scene scene;
    Recording_Sink sink;
    ASSERT_FALSE(vexa_draw::read_scene(in, scene, &sink));
    EXPECT_EQ(scene.width, 2);
    ASSERT_EQ(sink.draws.size(), 1u);
    EXPECT_EQ(std::get<Image_Draw>(sink.draws[0]).index8, std::vector<std::uint8_t>{9});

    // The closing brace of the scene is missing, so the fault shows only when the stream runs out.
    std::istringstream broken(R"({"window": [2, 2])");
    const auto error = vexa_draw::read_scene(broken, scene);
    ASSERT_TRUE(error);
    EXPECT_NE(error->problem.find("malformed JSON at line 1"), std::string::npos) << error->problem;
}

TEST(SceneReader, AcceptsImagesAtThe32BitExtremes) {
    // Each image ends exactly on or just inside the 32-bit range. In the second, 2147483646 + 2 -
    // 1 = 2147483647; in the third, an image without rows ends one to the left, at -2147483648; in
    // the fourth, two rows from y = -2147483647 end at -2147483648. One step further is refused,
    // as the OutOfRange cases show.
    const char* scenes[] = {
        R"({"window": [1, 1], "draws": [{"at": [2147483647, -2147483648], "index8": [[1]]}]})",
        R"({"window": [1, 1], "draws": [{"at": [2147483646, 0], "index8": [[1, 2]]}]})",
        R"({"window": [1, 1], "draws": [{"at": [-2147483647, -2147483647], "rgb32": []}]})",
        R"({"window": [1, 1], "draws": [{"at": [0, -2147483647], "index8": [[1], [2]]}]})",
        R"({"window": [1, 1], "draws": [{"at": [0, 0], "highlight_mode": -2147483648, "index8": []}]})",
    };
    for (const char* text : scenes) {
        Scene scene;
        const auto error = vexa_draw::read_scene(text, scene);
        // The message dereferences the error, which is sound because it is built only when the
        // expectation fails, that is, when there is an error.
        EXPECT_FALSE(error) << text << "\n" << error->place << ": " << error->problem;
    }
}

// The fourth argument is a scene read earlier, whose clips stand in for those of the text. With it
// a name can be checked at its draw even though "clips" comes later in the text.
TEST(SceneReader, ChecksClipNamesAgainstAnEarlierRead) {
    const std::string text = R"({"window": [1, 1], "draws": [{"at": [0, 0], "index8": [[1]], "clip": "c"}],
                                 "clips": {"c": [[[0, 0], [1, 0], [1, 1]]]}})";
    Scene checked;
    // Knows only clip "d", so "c" must be refused although the text itself defines it further on.
    ASSERT_FALSE(vexa_draw::read_scene(R"({"window": [1, 1], "clips": {"d": []}})", checked));
    Scene scene;
    Recording_Sink sink;
    const auto error = vexa_draw::read_scene(text, scene, &sink, &checked);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->place, "draws[0].clip");
    // The name is checked before the draw is handed over, so the sink sees nothing of the refused
    // image.
    EXPECT_TRUE(sink.draws.empty());
}

// One scene that must be refused, with the error it must give.
struct Bad_Scene {
    // Becomes part of the test's name, so GoogleTest needs it unique within its suite and made of
    // letters, digits and underscores.
    const char* name;
    // A C string, so it ends at its first NUL; scenes that contain a NUL byte have a test of their
    // own below.
    const char* text;
    // Compared in full, unlike the problem.
    const char* place;
    const char* problem;  // a part of the message
};

// A failing case shows its scene rather than its bytes.
void PrintTo(const Bad_Scene& bad, std::ostream* out) { *out << bad.text; }

// Handed to each INSTANTIATE_TEST_SUITE_P so that a case is listed by its name and not by its
// index.
std::string bad_scene_name(const ::testing::TestParamInfo<Bad_Scene>& info) { return info.param.name; }

class SceneReaderRejects : public ::testing::TestWithParam<Bad_Scene> {};

// Runs once for each Bad_Scene of the suites below. The place must match exactly, while the
// problem need only contain the given part, so the rest of a message can be reworded without
// touching the table.
TEST_P(SceneReaderRejects, ABadSceneNamingThePlace) {
    const Bad_Scene& bad = GetParam();
    Scene scene;
    Recording_Sink sink;
    const std::optional<Scene_Error> error = vexa_draw::read_scene(bad.text, scene, &sink);
    ASSERT_TRUE(error) << bad.text;
    EXPECT_EQ(error->place, bad.place) << bad.text << "\n" << error->problem;
    EXPECT_NE(error->problem.find(bad.problem), std::string::npos) << bad.text << "\n" << error->problem;
    // A message must stay on one line, even when the fault lies on a later line of the scene.
    EXPECT_EQ(error->problem.find('\n'), std::string::npos);
}

// Syntax errors carry a line and a column, both counted from 1. In MismatchedBracketOnLine2 the
// second line starts with a space, so its closing brace is character 12; the place is draws[0]
// because a first draw could have started there. The byte \xff occurs in no UTF-8 text.
INSTANTIATE_TEST_SUITE_P(
    MalformedJson, SceneReaderRejects,
    ::testing::Values(
        Bad_Scene{"EmptyText", "", "(top level)", "malformed JSON at line 1, column 1"},
        Bad_Scene{"MismatchedBracketOnLine2", "{\"window\": [1, 1],\n \"draws\": [}", "draws[0]",
                  "malformed JSON at line 2, column 12"},
        Bad_Scene{"TextAfterTheDocument", R"({"window": [1, 1]} [])", "(top level)", "expected end of input"},
        Bad_Scene{"MisspeltLiteral", R"({"window": [1, tru]})", "window[1]", "malformed JSON"},
        Bad_Scene{"KeyNotInUtf8", "{\"window\": [1, 1], \"clips\": {\"\xff\": []}}", "clips", "malformed JSON"}),
    bad_scene_name);

// The place goes as deep as the fault allows. A list that is too short is named itself, as
// "window" for [1], because no single element is wrong; an element of the wrong type is named with
// its index, as window[1]. Whether "clear" may be an index or must be a colour depends on the
// colour system, which is rgb32 when none is given.
INSTANTIATE_TEST_SUITE_P(
    MissingOrIllTyped, SceneReaderRejects,
    ::testing::Values(
        Bad_Scene{"TopLevelArray", R"([])", "(top level)", "a scene is a JSON object, found an array"},
        Bad_Scene{"TopLevelString", R"("scene")", "(top level)", "a scene is a JSON object"},
        Bad_Scene{"NoWindow", R"({"draws": []})", "window", "missing"},
        Bad_Scene{"WindowOfOneValue", R"({"window": [1]})", "window", "expected [W, H], found 1 value"},
        Bad_Scene{"WindowHeightAString", R"({"window": [1, "2"]})", "window[1]", "found the string \"2\""},
        Bad_Scene{"WindowAnObject", R"({"window": {"w": 1}})", "window", "expected [W, H], found an object"},
        Bad_Scene{"WindowHeightAFraction", R"({"window": [1, 1.5]})", "window[1]", "found 1.5"},
        Bad_Scene{"ColorBufferANumber", R"({"window": [1, 1], "color_buffer": 1})", "color_buffer", "true or false"},
        Bad_Scene{"ClearOfThreeValues", R"({"window": [1, 1], "clear": [1, 2, 3]})", "clear", "[r, g, b, a]"},
        Bad_Scene{"ClearAnIndexInAnRgb32Scene", R"({"window": [1, 1], "clear": 3})", "clear", "not an index"},
        Bad_Scene{"ClearAColourInAnIndexedScene",
                  R"({"window": [1, 1], "color_system": "indexed", "clear": [1, 2, 3, 4]})", "clear", "not a colour"},
        Bad_Scene{"UseMaskAString", R"({"window": [1, 1], "options": {"Use Mask": "yes"}})", "options[\"Use Mask\"]",
                  "true or false"},
        Bad_Scene{"MagicColorABoolean", R"({"window": [1, 1], "options": {"Magic Color": true}})",
                  "options[\"Magic Color\"]", "a 32-bit integer"},
        Bad_Scene{"DrawsAnObject", R"({"window": [1, 1], "draws": {}})", "draws", "a list of draws"},
        Bad_Scene{"DrawAnArray", R"({"window": [1, 1], "draws": [[]]})", "draws[0]", "a draw, an object"},
        Bad_Scene{"DrawOfNoKind", R"({"window": [1, 1], "draws": [{}]})", "draws[0]",
                  "\"index8\", \"rgb32\", \"png\", \"png_index8\" or"},
        Bad_Scene{"DrawWithoutAt", R"({"window": [1, 1], "draws": [{"index8": [[1]]}]})", "draws[0].at", "missing"},
        Bad_Scene{"AtOfOneValue", R"({"window": [1, 1], "draws": [{"at": [0], "index8": []}]})", "draws[0].at",
                  "expected [x, y]"},
        Bad_Scene{"Index8RowANumber", R"({"window": [1, 1], "draws": [{"at": [0, 0], "index8": [1]}]})",
                  "draws[0].index8[0]", "a row"},
        Bad_Scene{"Rgb32PixelANumber", R"({"window": [1, 1], "draws": [{"at": [0, 0], "rgb32": [[[1, 2, 3, 4], 5]]}]})",
                  "draws[0].rgb32[0][1]", "a pixel [r, g, b, a]"},
        Bad_Scene{"Rgb32PixelOfThreeValues", R"({"window": [1, 1], "draws": [{"at": [0, 0], "rgb32": [[[1, 2, 3]]]}]})",
                  "draws[0].rgb32[0][0]", "found 3 values"},
        Bad_Scene{"Index8PixelAnArray", R"({"window": [1, 1], "draws": [{"at": [0, 0], "index8": [[[1]]]}]})",
                  "draws[0].index8[0][0]", "an integer 0..255, found an array"},
        Bad_Scene{"ClipANumber", R"({"window": [1, 1], "draws": [{"at": [0, 0], "index8": [], "clip": 3}]})",
                  "draws[0].clip", "the name of a clip"},
        Bad_Scene{"EstablishAnArray", R"({"window": [1, 1], "draws": [{"establish": []}]})", "draws[0].establish",
                  "an object of options"},
        Bad_Scene{"ContourOfTwoPoints", R"({"window": [1, 1], "clips": {"c": [[[0, 0], [1, 0]]]}})", "clips.c[0]",
                  "at least 3 points, found 2"},
        Bad_Scene{"PointOfOneValue", R"({"window": [1, 1], "clips": {"c": [[[0, 0], [1, 0], [1]]]}})", "clips.c[0][2]",
                  "expected [x, y]"},
        Bad_Scene{"PointCoordinateNull", R"({"window": [1, 1], "clips": {"c": [[[0, 0], [1, 0], [1, null]]]}})",
                  "clips.c[0][2][1]", "a number, found null"}),
    bad_scene_name);

// Keys are case-sensitive and may not be repeated. Where two keys exclude each other, the one read
// second is reported, whichever it is: "at" after "establish", but "establish" after "clip". In a
// place, a plain key follows a dot, while one with spaces is quoted in brackets.
INSTANTIATE_TEST_SUITE_P(
    UnknownKey, SceneReaderRejects,
    ::testing::Values(
        Bad_Scene{"KeyInTheWrongCase", R"({"window": [1, 1], "Window": [1, 1]})", "Window", "unknown key"},
        Bad_Scene{"WindowGivenTwice", R"({"window": [1, 1], "window": [1, 1]})", "window", "given twice"},
        Bad_Scene{"MaskCacheOption", R"({"window": [1, 1], "options": {"Mask Cache": 1}})", "options[\"Mask Cache\"]",
                  "unknown key"},
        Bad_Scene{"UnknownDrawKey", R"({"window": [1, 1], "draws": [{"at": [0, 0], "index8": [], "colour": 1}]})",
                  "draws[0].colour", "unknown key"},
        Bad_Scene{"TwoImagesInOneDraw", R"({"window": [1, 1], "draws": [{"index8": [], "rgb32": []}]})",
                  "draws[0].rgb32", "only one of"},
        Bad_Scene{"EstablishWithAt", R"({"window": [1, 1], "draws": [{"establish": {}, "at": [0, 0]}]})", "draws[0].at",
                  "no other key"},
        Bad_Scene{"EstablishWithClip", R"({"window": [1, 1], "draws": [{"clip": "c", "establish": {}}]})",
                  "draws[0].establish", "no other key"},
        Bad_Scene{"ClipNamedTwice", R"({"window": [1, 1], "clips": {"c": [], "c": []}})", "clips.c", "second clip"},
        Bad_Scene{"KeyWithSpaces", R"({"window": [1, 1], "a key with spaces": 1})", "[\"a key with spaces\"]",
                  "unknown key"}),
    bad_scene_name);

// Row 0 sets the width. A shorter row is known only at its end, so the row is named, as rgb32[2];
// a longer one is caught at its first surplus pixel, as index8[1][2]. An empty row 0 sets a width
// of 0, so the very first pixel of row 1 is too many. The three settings changes in the first case
// show that they count in the index of a draw.
INSTANTIATE_TEST_SUITE_P(
    UnequalRows, SceneReaderRejects,
    ::testing::Values(Bad_Scene{"Rgb32RowShorterThanTheFirst",
                                R"({"window": [1, 1], "draws": [{"establish": {}}, {"establish": {}}, {"establish": {}},
                  {"at": [0, 0], "rgb32": [[[1, 2, 3, 4]], [[1, 2, 3, 4]], []]}]})",
                                "draws[3].rgb32[2]", "this row has 0 pixels, but row 0 has 1"},
                      Bad_Scene{"Index8RowLongerThanTheFirst",
                                R"({"window": [1, 1], "draws": [{"at": [0, 0], "index8": [[1, 2], [3, 4, 5]]}]})",
                                "draws[0].index8[1][2]", "longer than row 0"},
                      Bad_Scene{"RowLongerThanAnEmptyFirst",
                                R"({"window": [1, 1], "draws": [{"at": [0, 0], "index8": [[], [1]]}]})",
                                "draws[0].index8[1][0]", "longer than row 0, which has 0 pixels"}),
    bad_scene_name);

// Besides single values, the end of an image must fit in 32 bits. Two columns from x = 2147483647
// would end at 2147483648, and an image without rows at x = -2147483648 would end at -2147483649.
// In EmptyImageAtTheGreatestY the first draw passes, since two empty rows end at y = 2147483646,
// and only the second, without rows, goes one too high. An integer may not be written with an
// exponent, even when its value is whole, as 1e2; 1e400 is more than a double can hold.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, SceneReaderRejects,
    ::testing::Values(
        Bad_Scene{"WindowWidth0", R"({"window": [0, 1]})", "window[0]", "out of range 1..16384"},
        Bad_Scene{"WindowHeightNegative", R"({"window": [1, -5]})", "window[1]", "out of range 1..16384"},
        Bad_Scene{"UnknownColourSystem", R"({"window": [1, 1], "color_system": "RGB32"})", "color_system",
                  "not a colour system"},
        Bad_Scene{"ClearAlpha256", R"({"window": [1, 1], "clear": [1, 2, 3, 256]})", "clear[3]", "out of range 0..255"},
        Bad_Scene{"ClearOfFiveValues", R"({"window": [1, 1], "clear": [1, 2, 3, 4, 5]})", "clear[4]",
                  "found more than 4 values"},
        Bad_Scene{"MagicColorPast32Bits", R"({"window": [1, 1], "options": {"Magic Color": 2147483648}})",
                  "options[\"Magic Color\"]", "out of range"},
        Bad_Scene{"NegativeIndex", R"({"window": [1, 1], "draws": [{"at": [0, 0], "index8": [[-1]]}]})",
                  "draws[0].index8[0][0]", "-1 is out of range 0..255"},
        Bad_Scene{"Rgb32Alpha256", R"({"window": [1, 1], "draws": [{"at": [0, 0], "rgb32": [[[0, 0, 0, 256]]]}]})",
                  "draws[0].rgb32[0][0][3]", "out of range 0..255"},
        Bad_Scene{"AtXBelow32Bits", R"({"window": [1, 1], "draws": [{"at": [-2147483649, 0], "index8": []}]})",
                  "draws[0].at[0]", "out of range"},
        Bad_Scene{"AtYOf64Bits", R"({"window": [1, 1], "draws": [{"at": [0, 18446744073709551615], "index8": []}]})",
                  "draws[0].at[1]", "18446744073709551615 is out of range"},
        Bad_Scene{"HighlightModeWithAnExponent",
                  R"({"window": [1, 1], "draws": [{"at": [0, 0], "highlight_mode": 1e2, "index8": []}]})",
                  "draws[0].highlight_mode", "found 1e2"},
        Bad_Scene{"ImageEndingPast32BitX",
                  R"({"window": [1, 1], "draws": [{"at": [2147483647, 0], "index8": [[1, 2]]}]})", "draws[0]",
                  "(2147483648, 0) lies outside the 32-bit"},
        Bad_Scene{"EmptyImageAtTheLeastX", R"({"window": [1, 1], "draws": [{"at": [-2147483648, 0], "rgb32": []}]})",
                  "draws[0]", "(-2147483649, 1) lies outside"},
        Bad_Scene{
            "EmptyImageAtTheGreatestY",
            R"({"window": [1, 1], "draws": [{"at": [0, 2147483647], "rgb32": [[], []]}, {"at": [0, 2147483647], "rgb32": []}]})",
            "draws[1]", "(-1, 2147483648) lies outside"},
        Bad_Scene{"ImageRowsBelowTheLeastY",
                  R"({"window": [1, 1], "draws": [{"at": [0, -2147483648], "index8": [[1], [2]]}]})", "draws[0]",
                  "(0, -2147483649) lies outside"},
        Bad_Scene{"ClipCoordinateOverflowing", R"({"window": [1, 1], "clips": {"c": [[[0, 0], [1, 0], [1, 1e400]]]}})",
                  "clips.c[0][2][1]", "out of range"}),
    bad_scene_name);

// An entry is checked as it is read, before the size of the palette is known, so a bad entry 0 is
// reported even though 255 others are missing as well.
INSTANTIATE_TEST_SUITE_P(PaletteSize, SceneReaderRejects,
                         ::testing::Values(Bad_Scene{"EmptyPalette", R"({"window": [1, 1], "palette": []})", "palette",
                                                     "exactly 256 entries, found 0"},
                                           Bad_Scene{"EntryOfFiveValues",
                                                     R"({"window": [1, 1], "palette": [[1, 2, 3, 4, 5]]})",
                                                     "palette[0][4]", "found more than 4 values"},
                                           Bad_Scene{"EntryOfTwoValues", R"({"window": [1, 1], "palette": [[1, 2]]})",
                                                     "palette[0]", "[r, g, b] or [r, g, b, a], found 2 values"}),
                         bad_scene_name);

// In ClipsReadFirst the second draw is wrong too, so the error about "ring" shows that reading
// stopped at the first. In ClipsReadAfterTheDraws "b" is expected, not "a", because the order of
// use decides and not that of the names.
INSTANTIATE_TEST_SUITE_P(
    UnknownClip, SceneReaderRejects,
    ::testing::Values(
        // The clips are read first: the name is checked at once.
        Bad_Scene{"ClipsReadFirst", R"({"window": [1, 1], "clips": {"star": []},
                                   "draws": [{"at": [0, 0], "index8": [], "clip": "ring"}, {"index8": 1}]})",
                  "draws[0].clip", "no clip named \"ring\""},
        // They follow: the first unknown name used is reported at the end.
        Bad_Scene{"ClipsReadAfterTheDraws", R"({"window": [1, 1], "draws": [{"at": [0, 0], "index8": [], "clip": "b"},
                                   {"at": [0, 0], "index8": [], "clip": "a"}], "clips": {"c": []}})",
                  "draws[0].clip", "no clip named \"b\""},
        Bad_Scene{"NoClips", R"({"window": [1, 1], "draws": [{"at": [0, 0], "index8": [], "clip": "c"}]})",
                  "draws[0].clip", "no clip named \"c\""}),
    bad_scene_name);

// A size that is too large gets a message naming the limit, unlike one below 1. The height
// 4294967296 is 2^32, which would become 0 if cut to 32 bits, yet it must still be reported as
// over the limit.
INSTANTIATE_TEST_SUITE_P(WindowOverTheLimit, SceneReaderRejects,
                         ::testing::Values(Bad_Scene{"WidthOverTheLimit", R"({"window": [16385, 1]})", "window[0]",
                                                     "16385 is over the limit of 16384"},
                                           Bad_Scene{"HeightOver32Bits", R"({"window": [1, 4294967296]})", "window[1]",
                                                     "over the limit"}),
                         bad_scene_name);

TEST(SceneReader, RejectsPalettesOfOtherSizesThan256) {
    for (const int count : {1, 255, 257}) {
        Scene scene;
        const auto error =
            vexa_draw::read_scene(R"({"window": [1, 1], "palette": )" + palette_text(count) + "}", scene);
        ASSERT_TRUE(error) << count;
        // A palette that is too short is noticed only at its end and named as a whole, whereas one
        // that is too long is refused at entry 256, the first beyond the 256 allowed.
        EXPECT_EQ(error->place, count > 256 ? "palette[256]" : "palette") << count;
        EXPECT_NE(error->problem.find("exactly 256 entries"), std::string::npos) << error->problem;
    }
}

TEST(SceneReader, StopsAtUnexpectedNestingWithoutReadingFurther) {
    // Nesting deeper than a scene's own is refused where it starts.
    const std::string deep =
        R"({"window": [1, 1], "draws": [{"at": [0, 0], "index8": [[)" + std::string(100000, '[') + "]]}]}";
    Scene scene;
    const auto error = vexa_draw::read_scene(deep, scene);
    ASSERT_TRUE(error);
    // The two brackets before the 100000 open the image and its row 0, so the first of the long
    // run stands where pixel 0 should be, and that is the place reported.
    EXPECT_EQ(error->place, "draws[0].index8[0][0]");
}

TEST(SceneReader, ShortensLongKeysInThePlace) {
    const std::string key(1000, 'k');
    Scene scene;
    const auto error = vexa_draw::read_scene(R"({"window": [1, 1], ")" + key + R"(": 1})", scene);
    ASSERT_TRUE(error);
    // The key alone has 1000 characters, so the place can stay below 100 only by being cut.
    EXPECT_LT(error->place.size(), 100u);
    // Finding the text at position 0 makes this a test of how the place begins. Though made of
    // letters only, the long key is shown quoted in brackets.
    EXPECT_EQ(error->place.rfind("[\"kkkk", 0), 0u) << error->place;
}

// Reads each text both as a string and through a stream, which must give the same error.
TEST(SceneReader, ANulAfterTheDocumentIsAnErrorAtItsLineAndColumnFromTextAndStream) {
    struct Case {
        // A std::string and not a C string, as it has to hold the NUL and what follows it.
        std::string text;
        const char* where;
    };
    // The long one puts the NUL past the first blocks a stream is read in.
    const std::string long_gap = std::string(20000, ' ') + "\n" + std::string(30000, ' ') + "\n\n  ";
    const Case cases[] = {
        {std::string("{\"window\": [1, 1]}\0", 19), "line 1, column 19"},
        {std::string("{\"window\":\n [1, 1]}\n \0 {}", 24), "line 3, column 2"},
        {"{\"window\": [1, 1]}" + long_gap + std::string("\0x", 2), "line 4, column 3"},
    };
    for (const Case& c : cases) {
        Scene scene;
        std::istringstream stream(c.text);
        for (const auto& error : {vexa_draw::read_scene(c.text, scene), vexa_draw::read_scene(stream, scene)}) {
            ASSERT_TRUE(error) << c.where;
            EXPECT_EQ(error->place, "(top level)");
            EXPECT_EQ(error->problem,
                      std::string("a NUL byte at ") + c.where + " follows the scene; only white space may follow it");
        }
    }
}

// The source, the place and the problem are joined by colons, with no line end added.
TEST(SceneReader, ErrorLineNamesSourcePlaceAndProblem) {
    EXPECT_EQ(vexa_draw::error_line("a.json", Scene_Error{"draws[3].rgb32[2]", "it is wrong"}),
              "a.json: draws[3].rgb32[2]: it is wrong");
}

}  // namespace
