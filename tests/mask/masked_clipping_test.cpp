#include <gtest/gtest.h>

#include "white_box/writer_clipping.h"

namespace tarnwick_test {
namespace {

// Each case under a mask the size of the 12 x 9 buffer, one smaller than it
// (so the mask clips inside the buffer) and one larger.
TEST(MaskedClipping, StoresOnlyInsideBufferAndMaskAsIfDrawnWhole) {
    for (Writer_Rule w : writer_rules(true))
        for (const Clip_Case& c : clip_cases())
            for (bool highest_first : {true, false})
                for (Mask_Shape shape : {Mask_Shape{12, 9}, Mask_Shape{10, 7}, Mask_Shape{20, 13}})
                    check_clip_case(w, c, highest_first, shape);
}

TEST(MaskedClipping, BufferOfTheWrongDepthIsNotWrittenPastItsRows) {
    for (Writer_Rule w : writer_rules(true)) {
        SCOPED_TRACE(writer_name(w));
        // RGB32 into 8-bit rows, Index8 into 1-bit rows.
        Guarded_Image buffer(12, 9, writes_rgb32(w) ? 8 : 1);
        Mask_Raster raster(12, 9);
        std::vector<std::uint32_t> source(12 * 9, pack(10, 20, 30, 255));
        Writer_Rig rig(buffer.image());
        push_mask(rig.use_cache(), raster.make_image());
        rig.draw(w, {0, 8}, {11, 0}, 12 * 4, source.data());
        EXPECT_EQ(0u, buffer.damaged_guard_bytes());
    }
}

}  // namespace
}  // namespace tarnwick_test
