#pragma once

#include <cstdint>
#include <vector>

#include "vexa/vexa.h"

namespace tarnwick_test {

// One call that reached a recording renderer's DCI image action.
struct Recorded_Call {
    int slot;  // 97 or 101
    const VT_Renderer_Data* renderer;
    const VT_Rendition* rendition;
    VT_DCI_Point start;
    VT_DCI_Point end;
    std::int32_t row_step;
    const void* pixels;
    std::int32_t count;  // RGB32 only
    VT_Packing packing;  // RGB32 only
    std::vector<std::vector<std::uint32_t>> rows;  // the pixels handed over, read as the device reads them
};

// A renderer at the bottom of a chain that records every DCI Index8 and
// RGB32 image it receives, with a copy of the pixels (they may live in a
// scratch row only for the call). Its window size and colour system are set
// in its current renderer options; it publishes a colour buffer only when
// given one.
class Recording_Renderer final : public VT_Renderer_Data {
public:
    Recording_Renderer(VT_Driver_Data* driver, VT_Int_XY window, VT_Color_System system);
    VT_Counted* clone() const override { return nullptr; }

    // Publishes `image` (null for a null value) as "Color Buffer".
    void publish_color_buffer(VT_Image* image);

    std::vector<Recorded_Call> calls;
};

}  // namespace tarnwick_test
