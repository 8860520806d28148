// vexa-draw's --threads: passed on to the module, which then draws a large
// image in bands on that many threads; the picture is the same at any count.
#include <gtest/gtest.h>

#include <string>

#include "tools/vexa_draw_fixture.h"

namespace {

using tarnwick_test::Png_File;
using tarnwick_test::Program_Result;

// A 1024 x 1024 window under one highlighted RGB32 image that covers it
// (4 MiB of colour buffer, enough to be banded), half of it clipped away by
// a triangle; pixels of every alpha kind.
std::string large_scene() {
    constexpr int side = 1024;
    std::string rows;
    rows.reserve(side * side * 16);
    unsigned state = 12345;
    for (int y = 0; y < side; ++y) {
        rows += y ? ",[" : "[";
        for (int x = 0; x < side; ++x) {
            state = state * 1103515245u + 12345u;
            const unsigned v = state >> 8;
            static constexpr int alphas[] = {0, 255, 128, 255, 7};
            rows += (x ? ",[" : "[") + std::to_string(v & 255) + "," + std::to_string((v >> 8) & 255) + "," +
                    std::to_string((v >> 16) & 255) + "," + std::to_string(alphas[v % 5]) + "]";
        }
        rows += "]";
    }
    return R"({"window": [1024, 1024], "clear": [9, 9, 9, 255], "options": {"Use Mask": true},
               "clips": {"half": [[[0, 0], [1024, 0], [0, 1024]]]},
               "draws": [{"at": [0, 1023], "clip": "half", "highlight_mode": 0, "rgb32": [)" +
           rows + "]}]}";
}

class VexaDrawThreads : public tarnwick_test::Vexa_Draw_Test {};

TEST_F(VexaDrawThreads, DrawsTheSamePictureOnOneThreadAndOnSeveral) {
    const std::string scene = write_scene(large_scene());
    Png_File one;
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(std::string("--threads ") + threads);
        const Program_Result result = vexa_draw({scene, "-o", path("out.png"), "--threads", threads});
        ASSERT_EQ(result.exit_code, 0) << result.standard_error;
        const Png_File png = output_png();
        ASSERT_EQ(png.height, 1024u);
        if (one.rows.empty()) {
            one = png;
            EXPECT_NE(one.rows.front(), one.rows.back()) << "the image left the picture plain";
        } else {
            EXPECT_TRUE(png.rows == one.rows) << "other pixels than on one thread";
        }
    }
}

TEST_F(VexaDrawThreads, RefusesACountOutside1To64AndWritesNothing) {
    for (const char* threads : {"0", "65", "-2", "four"}) {
        const Program_Result result = vexa_draw({"-o", path("out.png"), "--threads", threads});
        EXPECT_NE(result.exit_code, 0) << "--threads " << threads;
        EXPECT_TRUE(files().empty()) << "--threads " << threads;
    }
}

}  // namespace
