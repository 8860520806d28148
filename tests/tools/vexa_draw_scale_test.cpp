// vexa-draw --scale: every pixel of the window as a square in the PNG, with
// no colour that the window does not hold, and no PNG wider or higher than
// the largest window.
#include <gtest/gtest.h>

#include "tools/vexa_draw_fixture.h"

namespace {

using tarnwick_test::Png_File;
using tarnwick_test::Program_Result;

class VexaDrawScale : public tarnwick_test::Vexa_Draw_Test {};

// A window whose neighbouring pixels all differ, so that any smoothing or an
// off-by-one square shows.
constexpr const char* checker_scene = R"({"window": [3, 2], "clear": [9, 9, 9, 255],
    "draws": [{"at": [0, 1], "rgb32": [[[255, 0, 0, 255], [0, 255, 0, 128], [0, 0, 255, 255]],
                                       [[1, 2, 3, 255], [250, 250, 250, 255], [7, 0, 7, 0]]]}]})";

TEST_F(VexaDrawScale, EachPixelBecomesASquareOfItsOwnColourInBothColourSystems) {
    const struct {
        const char* scene;
        int scale;
    } cases[] = {
        {checker_scene, 2},
        {checker_scene, 16},
        {R"({"window": [2, 3], "color_system": "indexed", "clear": 5,
             "draws": [{"at": [0, 2], "index8": [[1, 2], [3, 4], [250, 6]]}]})",
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const std::string scene = write_scene(c.scene);
        ASSERT_EQ(vexa_draw({scene, "-o", path("plain.png")}).exit_code, 0);
        const Program_Result scaled = vexa_draw({scene, "-o", path("scaled.png"), "--scale", std::to_string(c.scale)});
        ASSERT_EQ(scaled.exit_code, 0) << scaled.standard_error;
        Png_File plain, big;
        ASSERT_TRUE(tarnwick_test::read_png_file(path("plain.png"), plain));
        ASSERT_TRUE(tarnwick_test::read_png_file(path("scaled.png"), big));
        const auto scale = static_cast<std::uint32_t>(c.scale);
        ASSERT_EQ(big.width, plain.width * scale);
        ASSERT_EQ(big.height, plain.height * scale);
        EXPECT_EQ(big.color_type, plain.color_type);
        EXPECT_EQ(big.palette, plain.palette);
        for (std::uint32_t r = 0; r < big.height; ++r)
            for (std::uint32_t col = 0; col < big.width; ++col)
                ASSERT_EQ(big.pixel(col, r), plain.pixel(col / scale, r / scale)) << "PNG pixel " << col << ", " << r;
    }
}

TEST_F(VexaDrawScale, AScaleOutside1To16IsRefusedAndWritesNothing) {
    const std::string scene = write_scene(checker_scene);
    for (const char* scale : {"0", "17", "-2", "two"}) {
        SCOPED_TRACE(scale);
        const Program_Result result = vexa_draw({scene, "-o", path("out.png"), "--scale", scale});
        EXPECT_NE(result.exit_code, 0);
        EXPECT_NE(result.standard_error.find("--scale"), std::string::npos) << result.standard_error;
        EXPECT_EQ(files(), (std::vector<std::string>{"scene.json"}));
    }
}

// The work a scale asks for is bounded before any is done: the PNG may be
// as wide and as high as the largest window, no more.
TEST_F(VexaDrawScale, APngOver16384PixelsASideIsRefusedBeforeTheModuleLoads) {
    const struct {
        int width;
        int height;
        const char* refused;  // the message's dimensions, or empty when drawn
    } cases[] = {{1024, 2, ""},
                 {2, 1024, ""},
                 {1025, 1, "1025 x 1 window a PNG of 16400 x 16"},
                 {1, 1025, "1 x 1025 window a PNG of 16 x 16400"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string scene =
            write_scene(R"({"window": [)" + std::to_string(c.width) + ", " + std::to_string(c.height) + "]}");
        const Program_Result result =
            vexa_draw({scene, "-o", path("out.png"), "--scale", "16", "--module", path("missing.vxm")});
        if (!*c.refused) {
            // Past the bound, on to the module, which is missing.
            EXPECT_EQ(result.exit_code, 1) << result.standard_error;
            continue;
        }
        EXPECT_EQ(result.exit_code, 64);
        EXPECT_EQ(result.standard_error, std::string("vexa-draw: --scale 16 would make the ") + c.refused +
                                             " pixels, over the limit of 16384 a side; see vexa-draw --help\n");
        EXPECT_EQ(files(), (std::vector<std::string>{"scene.json"}));
    }
    const std::string scene = write_scene(R"({"window": [1024, 1]})");
    const Program_Result drawn = vexa_draw({scene, "-o", path("out.png"), "--scale", "16"});
    ASSERT_EQ(drawn.exit_code, 0) << drawn.standard_error;
    EXPECT_EQ(output_png().width, 16384u);
}

}  // namespace
