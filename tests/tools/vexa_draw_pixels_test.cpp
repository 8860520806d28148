// Small scenes whose pixels and device calls follow by hand from the module's
// rules and the output device's, run through the built program.
#include <gtest/gtest.h>

#include "tools/vexa_draw_fixture.h"

namespace {

using tarnwick_test::Png_File;
using Bytes = std::vector<std::uint8_t>;

class VexaDrawPixels : public tarnwick_test::Vexa_Draw_Test {
protected:
    // The PNG's pixels of PNG row r, left to right.
    static std::vector<Bytes> png_row(const Png_File& png, std::uint32_t r) {
        std::vector<Bytes> pixels;
        for (std::uint32_t c = 0; c < png.width; ++c) pixels.push_back(png.pixel(c, r));
        return pixels;
    }
};

TEST_F(VexaDrawPixels, AMagicColourPixelIsAHoleInAForwardedIndex8Image) {
    // rgb32 output: Index8 images go to the device as runs without index 245.
    draw_with_trace(R"({"window": [3, 1], "clear": [9, 9, 9, 255],
                        "draws": [{"index8": [[1, 245, 2]], "at": [0, 0]}]})");
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{
                                 R"({"slot": 101, "start": [0, 0], "end": [0, 0], "row_step": 1, "rows": [[1]]})",
                                 R"({"slot": 101, "start": [2, 0], "end": [2, 0], "row_step": 1, "rows": [[2]]})",
                             }));
    // Built-in palette: entry 1 is (0, 0, 51), entry 2 (0, 0, 102).
    const Png_File png = output_png();
    EXPECT_EQ(png_row(png, 0), (std::vector<Bytes>{{0, 0, 51, 255}, {9, 9, 9, 255}, {0, 0, 102, 255}}));
}

TEST_F(VexaDrawPixels, AMagicColourPixelIsAHoleInAnIndex8ImageWrittenIntoTheBuffer) {
    // Indexed output with a colour buffer: the module writes the indices itself.
    draw_with_trace(R"({"window": [3, 1], "color_system": "indexed", "clear": 7,
                        "draws": [{"index8": [[1, 245, 2]], "at": [0, 0]}]})");
    EXPECT_TRUE(trace_lines().empty());
    const Png_File png = output_png();
    EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.palette_entries, 256);
    EXPECT_FALSE(png.has_transparency_chunk);
    EXPECT_EQ(png_row(png, 0), (std::vector<Bytes>{{1}, {7}, {2}}));
    // Entry 7 of the built-in palette is (0, 51, 51); entry 250 the grey 34 x 255 div 39 = 222.
    EXPECT_EQ(png.palette[7], (std::array<std::uint8_t, 3>{0, 51, 51}));
    EXPECT_EQ(png.palette[250], (std::array<std::uint8_t, 3>{222, 222, 222}));
}

TEST_F(VexaDrawPixels, AHalfTransparentPixelIsBlendedIntoTheBuffer) {
    // (0 x 128 + 255 x 127) div 255 = 127 and (255 x 128) div 255 = 128; alpha becomes 255.
    draw_with_trace(R"({"window": [1, 1], "clear": [255, 0, 0, 255],
                        "draws": [{"rgb32": [[[0, 0, 255, 128]]], "at": [0, 0]}]})");
    EXPECT_TRUE(trace_lines().empty());
    EXPECT_EQ(output_png().pixel(0, 0), (Bytes{127, 0, 128, 255}));
}

TEST_F(VexaDrawPixels, Rgb32RunsAreForwardedWithCount256AndPacking3012) {
    draw_with_trace(R"({"window": [4, 1], "color_buffer": false, "draws": [
        {"rgb32": [[[10, 20, 30, 255], [1, 2, 3, 0], [40, 50, 60, 7], [70, 80, 90, 7]]], "at": [0, 0]}]})");
    EXPECT_EQ(trace_lines(),
              (std::vector<std::string>{
                  R"({"slot": 97, "start": [0, 0], "end": [0, 0], "row_step": 4, "rows": [[[10, 20, 30, 255]]], )"
                  R"("count": 256, "packing": [3, 0, 1, 2]})",
                  R"({"slot": 97, "start": [2, 0], "end": [3, 0], "row_step": 8, )"
                  R"("rows": [[[40, 50, 60, 7], [70, 80, 90, 7]]], "count": 256, "packing": [3, 0, 1, 2]})",
              }));
    // The device stores what it is given and never blends.
    EXPECT_EQ(png_row(output_png(), 0),
              (std::vector<Bytes>{{10, 20, 30, 255}, {0, 0, 0, 255}, {40, 50, 60, 7}, {70, 80, 90, 7}}));
}

TEST_F(VexaDrawPixels, AnRgb32ImagePassedOnUnchangedKeepsCount0AndPacking0123) {
    // Indexed output: slot 97 holds the host's standard function, which
    // passes the image on; the device stores the nearest palette index:
    // (250, 5, 5) is nearest entry 180 (255, 0, 0); (0, 0, 0) ties entries 0
    // and 216, and the lower wins.
    draw_with_trace(R"({"window": [2, 1], "color_system": "indexed",
                        "draws": [{"rgb32": [[[250, 5, 5, 255], [0, 0, 0, 0]]], "at": [0, 0]}]})");
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{
                                 R"({"slot": 97, "start": [0, 0], "end": [1, 0], "row_step": 8, )"
                                 R"("rows": [[[250, 5, 5, 255], [0, 0, 0, 0]]], "count": 0, "packing": [0, 1, 2, 3]})",
                             }));
    EXPECT_EQ(png_row(output_png(), 0), (std::vector<Bytes>{{180}, {0}}));
}

TEST_F(VexaDrawPixels, ZoltMagicColorFalseHandsAnIndex8ImageOnWhole) {
    draw_with_trace(R"({"window": [3, 1], "options": {"ZOLT Magic color": false},
                        "draws": [{"index8": [[1, 245, 2]], "at": [0, 0]}]})");
    EXPECT_EQ(trace_lines(),
              (std::vector<std::string>{
                  R"({"slot": 101, "start": [0, 0], "end": [2, 0], "row_step": 3, "rows": [[1, 245, 2]]})",
              }));
    // Entry 245 is the grey 29 x 255 div 39 = 189.
    EXPECT_EQ(output_png().pixel(1, 0), (Bytes{189, 189, 189, 255}));
}

TEST_F(VexaDrawPixels, AnEstablishDrawSetsOptionsAndEstablishesAgain) {
    // Without "As Opaque" the transparent pixel splits the image into a run;
    // with it the whole image goes on in one call.
    draw_with_trace(R"({"window": [2, 1], "color_buffer": false, "draws": [
        {"rgb32": [[[1, 2, 3, 255], [4, 5, 6, 0]]], "at": [0, 0]},
        {"establish": {"As Opaque": true}},
        {"rgb32": [[[1, 2, 3, 255], [4, 5, 6, 0]]], "at": [0, 0]}]})");
    EXPECT_EQ(trace_lines(),
              (std::vector<std::string>{
                  R"({"slot": 97, "start": [0, 0], "end": [0, 0], "row_step": 4, "rows": [[[1, 2, 3, 255]]], )"
                  R"("count": 256, "packing": [3, 0, 1, 2]})",
                  R"({"slot": 97, "start": [0, 0], "end": [1, 0], "row_step": 8, )"
                  R"("rows": [[[1, 2, 3, 255], [4, 5, 6, 0]]], "count": 256, "packing": [3, 0, 1, 2]})",
              }));
    EXPECT_EQ(output_png().pixel(1, 0), (Bytes{4, 5, 6, 0}));
}

TEST_F(VexaDrawPixels, AHighlightedRgb32ImageInvertsItsPatternPixels) {
    // Device (0, 0) is a pattern pixel, (1, 0) is not; neither is blended.
    draw_with_trace(R"({"window": [2, 1], "draws": [
        {"rgb32": [[[48, 32, 16, 128], [48, 32, 16, 128]]], "at": [0, 0], "highlight_mode": 0}]})");
    EXPECT_EQ(png_row(output_png(), 0), (std::vector<Bytes>{{207, 223, 239, 128}, {48, 32, 16, 128}}));
}

TEST_F(VexaDrawPixels, AClipMasksAnImageOnlyWithUseMask) {
    // Pixel centres 0.5 and 1.5 lie inside the square 0..2 x 0..1; 2.5 and 3.5 outside.
    const std::string clipped_image = R"("clips": {"left": [[[0, 0], [2, 0], [2, 1], [0, 1]]]},
        "draws": [{"rgb32": [[[9, 9, 9, 255], [9, 9, 9, 255], [9, 9, 9, 255], [9, 9, 9, 255]]],
                   "at": [0, 0], "clip": "left"}]})";
    const Bytes drawn{9, 9, 9, 255}, clear{0, 0, 0, 255};

    draw_with_trace(R"({"window": [4, 1], "options": {"Use Mask": true}, )" + clipped_image);
    EXPECT_EQ(png_row(output_png(), 0), (std::vector<Bytes>{drawn, drawn, clear, clear}));

    draw_with_trace(R"({"window": [4, 1], )" + clipped_image);
    EXPECT_EQ(png_row(output_png(), 0), (std::vector<Bytes>{drawn, drawn, drawn, drawn}));
}

TEST_F(VexaDrawPixels, AClipReachingFarBeyondTheWindowCoversIt) {
    // A triangle a billion pixels across holds every pixel centre of the window.
    draw_with_trace(R"({"window": [2, 2], "options": {"Use Mask": true},
        "clips": {"huge": [[[-1e9, -1e9], [1e9, -1e9], [0, 1e9]]]},
        "draws": [{"rgb32": [[[7, 7, 7, 255], [7, 7, 7, 255]], [[7, 7, 7, 255], [7, 7, 7, 255]]],
                   "at": [0, 1], "clip": "huge"}]})");
    const Png_File png = output_png();
    for (std::uint32_t r = 0; r < 2; ++r)
        EXPECT_EQ(png_row(png, r), (std::vector<Bytes>{{7, 7, 7, 255}, {7, 7, 7, 255}})) << "row " << r;
}

TEST_F(VexaDrawPixels, TheTopPngRowIsTheHighestDeviceRow) {
    // The first image row is device row y = 1, the top of a 1 x 2 window.
    draw_with_trace(R"({"window": [1, 2], "draws": [
        {"rgb32": [[[0, 255, 0, 255]], [[255, 0, 0, 255]]], "at": [0, 1]}]})");
    const Png_File png = output_png();
    ASSERT_EQ(png.height, 2u);
    EXPECT_EQ(png.pixel(0, 0), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(png.pixel(0, 1), (Bytes{255, 0, 0, 255}));
}

TEST_F(VexaDrawPixels, AnImagePartlyOutsideTheWindowIsStoredWhereItIsInside) {
    draw_with_trace(R"({"window": [2, 1], "draws": [{"index8": [[1, 2, 3]], "at": [-1, 0]}]})");
    EXPECT_EQ(trace_lines(),
              (std::vector<std::string>{
                  R"({"slot": 101, "start": [-1, 0], "end": [1, 0], "row_step": 3, "rows": [[1, 2, 3]]})",
              }));
    // Entries 2 and 3 of the built-in palette: (0, 0, 102) and (0, 0, 153).
    EXPECT_EQ(png_row(output_png(), 0), (std::vector<Bytes>{{0, 0, 102, 255}, {0, 0, 153, 255}}));
}

TEST_F(VexaDrawPixels, EmptyImagesAreStillDrawnWithEmptyRectangles) {
    // [] is width 0 and height 0: end (x - 1, y + 1), row step 0; two empty
    // rows are width 0 and height 2: end (x - 1, y - 1).
    draw_with_trace(R"({"window": [1, 1], "color_buffer": false, "draws": [
        {"rgb32": [], "at": [5, 5]}, {"rgb32": [[], []], "at": [5, 5]}]})");
    EXPECT_EQ(trace_lines(),
              (std::vector<std::string>{
                  R"({"slot": 97, "start": [5, 5], "end": [4, 6], "row_step": 0, "rows": [], "count": 256, )"
                  R"("packing": [3, 0, 1, 2]})",
                  R"({"slot": 97, "start": [5, 5], "end": [4, 4], "row_step": 0, "rows": [], "count": 256, )"
                  R"("packing": [3, 0, 1, 2]})",
              }));
}

TEST_F(VexaDrawPixels, TheScenePaletteColoursTheOutputAndThePng) {
    // Entry i is [i, 255 - i, 7], except entry 3, which is [3, 252, 7, 100].
    std::string palette;
    for (int i = 0; i < 256; ++i) {
        palette += i ? ", " : "";
        if (i == 3) {
            palette += "[3, 252, 7, 100]";
            continue;
        }
        // Appended piece by piece: g++ 12 at -O3 warns falsely on "[" + std::string.
        palette += '[';
        palette += std::to_string(i);
        palette += ", ";
        palette += std::to_string(255 - i);
        palette += ", 7]";
    }
    draw_with_trace(R"({"window": [2, 1], "palette": [)" + palette + R"(],
                        "draws": [{"index8": [[3, 4]], "at": [0, 0]}]})");
    EXPECT_EQ(png_row(output_png(), 0), (std::vector<Bytes>{{3, 252, 7, 100}, {4, 251, 7, 255}}));

    draw_with_trace(R"({"window": [1, 1], "color_system": "indexed", "palette": [)" + palette + "]}");
    const Png_File png = output_png();
    ASSERT_EQ(png.palette_entries, 256);
    EXPECT_EQ(png.palette[3], (std::array<std::uint8_t, 3>{3, 252, 7}));
    EXPECT_EQ(png.palette[200], (std::array<std::uint8_t, 3>{200, 55, 7}));
}

}  // namespace
