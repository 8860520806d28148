#include "white_box/writer_clipping.h"

#include <gtest/gtest.h>

namespace tarnwick_test {
namespace {

TEST(WriterClipping, StoresOnlyInsideTheBufferAsIfDrawnWhole) {
    for (Writer_Rule w : writer_rules(false))
        for (const Clip_Case& c : clip_cases())
            for (bool highest_first : {true, false}) check_clip_case(w, c, highest_first);
}

// A buffer of another depth than the writer's: its rows are never written
// past, whichever writer draws over the whole of it (the masked ones under a
// mask of clear bits, so that every pixel would be stored).
TEST(WriterClipping, BufferOfTheWrongDepthIsNotWrittenPastItsRows) {
    struct Case {
        Writer_Rule writer;
        std::int32_t buffer_bits;
    };
    std::vector<Case> cases = {{Writer_Rule{Pixel_Kind::rgb32, false, false}, 8},
                               {Writer_Rule{Pixel_Kind::rgb32, false, true}, 8},
                               {Writer_Rule{Pixel_Kind::rgb32, false, false}, 1},
                               {Writer_Rule{Pixel_Kind::index8, false, false}, 32},
                               {Writer_Rule{Pixel_Kind::index8, false, true}, 1}};
    // RGB32 into 8-bit rows, Index8 into 1-bit rows.
    for (const Writer_Rule w : writer_rules(true)) cases.push_back({w, writes_rgb32(w) ? 8 : 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(writer_name(c.writer) + " into " + std::to_string(c.buffer_bits) + "-bit rows");
        Guarded_Image buffer(12, 9, c.buffer_bits);
        Mask_Raster raster(12, 9);
        std::vector<std::uint32_t> source(12 * 9, pack(10, 20, 30, 255));
        Writer_Rig rig(buffer.image());
        if (c.writer.masked) push_mask(rig.use_cache(), raster.make_image());
        rig.draw(c.writer, {0, 8}, {11, 0}, 12 * 4, source.data());
        EXPECT_EQ(0u, buffer.damaged_guard_bytes());
    }
}

}  // namespace
}  // namespace tarnwick_test
