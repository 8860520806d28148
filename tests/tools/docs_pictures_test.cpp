// The pictures the README shows are what the current build draws: each PNG
// listed in docs/pictures/list is compared, pixel for pixel, with vexa-draw's
// drawing of its scene at its scale. A change in what the module draws
// needs the pictures redrawn (docs/make-pictures).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/vexa_draw_fixture.h"

namespace {

using tarnwick_test::Png_File;
using tarnwick_test::Program_Result;

class DocsPictures : public tarnwick_test::Vexa_Draw_Test {};

struct Listed_Picture {
    std::string picture;
    std::string scene;  // "-" for the built-in one
    std::string scale;
};

std::vector<Listed_Picture> listed_pictures() {
    std::ifstream list(std::string(TARNWICK_SOURCE_DIR) + "/docs/pictures/list");
    std::vector<Listed_Picture> pictures;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Listed_Picture picture;
        if (fields >> picture.picture >> picture.scene >> picture.scale) pictures.push_back(picture);
    }
    return pictures;
}

TEST_F(DocsPictures, EveryListedPictureIsWhatVexaDrawDrawsOfItsScene) {
    const std::vector<Listed_Picture> pictures = listed_pictures();
    ASSERT_FALSE(pictures.empty()) << "docs/pictures/list names no picture";
    for (const Listed_Picture& listed : pictures) {
        SCOPED_TRACE(listed.picture);
        std::vector<std::string> arguments{"-o", path("drawn.png"), "--scale", listed.scale};
        if (listed.scene != "-") arguments.push_back(std::string(TARNWICK_SOURCE_DIR) + "/" + listed.scene);
        const Program_Result result = vexa_draw(arguments);
        ASSERT_EQ(result.exit_code, 0) << result.standard_error;
        Png_File drawn, committed;
        ASSERT_TRUE(tarnwick_test::read_png_file(path("drawn.png"), drawn));
        ASSERT_TRUE(tarnwick_test::read_png_file(std::string(TARNWICK_SOURCE_DIR) + "/docs/pictures/" + listed.picture,
                                                 committed));
        EXPECT_EQ(committed.width, drawn.width);
        EXPECT_EQ(committed.height, drawn.height);
        EXPECT_EQ(committed.color_type, drawn.color_type);
        EXPECT_TRUE(committed.rows == drawn.rows)
            << "docs/pictures/" << listed.picture << " differs from the current drawing: run docs/make-pictures";
    }
}

}  // namespace
