#pragma once

#include <cstdint>

#include "vexa/color.h"
#include "vexa/export.h"
#include "vexa/image.h"
#include "vexa/renderer.h"

// Sees every call that reaches an output device's DCI image actions, before
// the device stores the pixels.
class VEXA_API VT_Output_Observer {
public:
    virtual ~VT_Output_Observer();
    virtual void on_index8_image(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int32_t row_step,
                                 const std::uint8_t* pixels) = 0;
    virtual void on_rgb32_image(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int32_t row_step,
                                const VT_RGB32* pixels, std::int32_t count, const VT_Packing* packing) = 0;
};

// The renderer at the bottom of a chain: a window of width x height pixels in
// the given colour system (1 byte a pixel indexed, 4 bytes r, g, b, a in the
// 32-bit one), rows[y] pointing at device row y, highest row first in memory.
//
// Its DCI Index8 action (slot 101) stores, for every pixel of the rectangle
// inside the window, the index (indexed) or the palette entry's four bytes
// (32-bit). Its DCI RGB32 action (slot 97) stores the nearest palette index
// by squared distance over the three colour bytes, lowest index on a tie,
// alpha ignored (indexed), or the pixel's four bytes (32-bit); it never
// blends. Pixels outside the window are not stored. The palette is the
// driver's "Palette" option at the time of the call.
//
// Its current renderer options report the window size and colour system; its
// current options hold "Color Buffer" (a pointer to the buffer image) when
// the device publishes its buffer.
class VEXA_API VT_Output_Device final : public VT_Renderer_Data {
public:
    // Null when the device or its buffer cannot be allocated (the "Color
    // Buffer" option it is asked to publish included), or the size is not
    // positive.
    static VT_Output_Device* create(VT_Driver_Data* driver, std::int32_t width, std::int32_t height,
                                    VT_Color_System color_system, bool publish_color_buffer);
    ~VT_Output_Device() override;
    VT_Counted* clone() const override;

    VT_Image& buffer() const noexcept { return *buffer_; }
    void set_observer(VT_Output_Observer* observer) noexcept { observer_ = observer; }
    VT_Output_Observer* observer() const noexcept { return observer_; }

private:
    VT_Output_Device(VT_Driver_Data* driver, VT_Image* buffer, VT_Color_System color_system, bool publish_color_buffer);
    VT_Shared_Image buffer_;
    VT_Output_Observer* observer_ = nullptr;
};
