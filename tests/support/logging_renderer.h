#pragma once

#include <cstdint>

#include "support/call_log.h"
#include "vexa/vexa.h"

namespace tarnwick_test {

// A renderer at the bottom of a chain that appends every DCI Index8 and
// RGB32 image it receives to a Call_Log, pixels included (they may live in
// a scratch row only for the call). A lighter Recording_Renderer for suites
// that compare many thousands of runs. Its window size and colour system are
// set in its current renderer options; it publishes a colour buffer only
// when given one.
class Logging_Renderer final : public VT_Renderer_Data {
public:
    Logging_Renderer(VT_Driver_Data* driver, VT_Int_XY window, VT_Color_System system);
    VT_Counted* clone() const override { return nullptr; }

    // Publishes `image` (null for a null value) as "Color Buffer".
    void publish_color_buffer(VT_Image* image);
    // The image being drawn: a received pointer equal to `pixels` or inside
    // begin .. end is logged as an offset from `pixels`.
    void set_source(const void* pixels, const void* begin, const void* end) noexcept {
        source_pixels = pixels;
        source_begin = begin;
        source_end = end;
    }

    Call_Log log;
    const void* source_pixels = nullptr;
    const void* source_begin = nullptr;
    const void* source_end = nullptr;
};

}  // namespace tarnwick_test
