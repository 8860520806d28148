#pragma once

#include <ostream>

#include "vexa/output_device.h"

namespace vexa_draw {

// Writes one JSON line for every call that reaches the output device's DCI
// Index8 or DCI RGB32 image action, with the pixels read as the device reads
// them:
//   {"slot": 101, "start": [x, y], "end": [x, y], "row_step": n, "rows": ROWS}
//   {"slot": 97, "start": [x, y], "end": [x, y], "row_step": n, "rows": ROWS,
//    "count": 256, "packing": [3, 0, 1, 2]}
// ROWS is height rows of width pixels, row k at the pixels + k x row step;
// [] when the width or the height is 0 or less.
class Trace_Writer final : public VT_Output_Observer {
public:
    explicit Trace_Writer(std::ostream& out) : out_(out) {}

    void on_index8_image(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int32_t row_step,
                         const std::uint8_t* pixels) override;
    void on_rgb32_image(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int32_t row_step,
                        const VT_RGB32* pixels, std::int32_t count, const VT_Packing* packing) override;

private:
    std::ostream& out_;
};

}  // namespace vexa_draw
