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
// past, whichever writer draws over the whole of it.
TEST(WriterClipping, BufferOfTheWrongDepthIsNotWrittenPastItsRows) {
    struct Case {
        Writer_Rule writer;
        std::int32_t buffer_bits;
    };
    for (const Case& c :
         {Case{Writer_Rule{Pixel_Kind::rgb32, false, false}, 8}, Case{Writer_Rule{Pixel_Kind::rgb32, false, true}, 8},
          Case{Writer_Rule{Pixel_Kind::rgb32, false, false}, 1},
          Case{Writer_Rule{Pixel_Kind::index8, false, false}, 32},
          Case{Writer_Rule{Pixel_Kind::index8, false, true}, 1}}) {
        SCOPED_TRACE(std::string(writer_name(c.writer)) + " into " + std::to_string(c.buffer_bits) + "-bit rows");
        Guarded_Image buffer(12, 9, c.buffer_bits);
        std::vector<std::uint32_t> source(12 * 9, pack(10, 20, 30, 255));
        Writer_Rig rig(buffer.image());
        rig.draw(c.writer, {0, 8}, {11, 0}, 12 * 4, source.data());
        EXPECT_EQ(0u, buffer.damaged_guard_bytes());
    }
}

}  // namespace
}  // namespace tarnwick_test
