#pragma once

#include <cstdint>
#include <vector>

#include "support/call_log.h"
#include "vexa/vexa.h"

namespace tarnwick_test {

// A renderer at the bottom of a chain that logs every DCI Index8 and RGB32
// image it receives, pixels included (they may live in a scratch row only
// for the call), in one flat Call_Log, so suites that compare many thousands
// of runs stay fast. Its window size and colour system are set in both of
// its renderer options; it publishes a colour buffer only when given one.
class Recording_Renderer final : public VT_Renderer_Data {
public:
    Recording_Renderer(VT_Driver_Data* driver, VT_Int_XY window, VT_Color_System system);
    VT_Counted* clone() const override { return nullptr; }

    // Publishes `image` (null for a null value) as "Color Buffer" in both
    // option tables.
    void publish_color_buffer(VT_Image* image);
    // The image being drawn: a received pointer equal to `pixels` or inside
    // begin .. end is logged as an offset from `pixels`.
    void set_source(const void* pixels, const void* begin, const void* end) noexcept {
        source_pixels = pixels;
        source_begin = begin;
        source_end = end;
    }

    // The calls received so far, decoded.
    std::vector<Received_Call> calls() const { return log.calls(); }

    Call_Log log;
    const void* source_pixels = nullptr;
    const void* source_begin = nullptr;
    const void* source_end = nullptr;
};

}  // namespace tarnwick_test
