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

}  // namespace
}  // namespace tarnwick_test
