/// @file
/// The output device: the renderer at the bottom of a chain, with a buffer of
/// its own.
#pragma once

#include <cstdint>

#include "vexa/color.h"
#include "vexa/export.h"
#include "vexa/image.h"
#include "vexa/renderer.h"

/// Sees every call that reaches an output device's DCI image actions, before
/// the device stores the pixels: what a renderer above handed down, for
/// tracing and tests. Owned by the host, which keeps it alive while it is set
/// on a device (VT_Output_Device::set_observer()).
class VEXA_API VT_Output_Observer {
public:
    /// Virtual, for the host's own observers.
    virtual ~VT_Output_Observer();
    /// A call of slot 101 with its arguments, rectangle as received (it may
    /// be empty or reach past the window). `pixels` is valid during the call only.
    virtual void on_index8_image(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int32_t row_step,
                                 const std::uint8_t* pixels) = 0;
    /// A call of slot 97 with its arguments, count and packing included.
    /// `pixels` and `packing` are valid during the call only.
    virtual void on_rgb32_image(const VT_DCI_Point& start, const VT_DCI_Point& end, std::int32_t row_step,
                                const VT_RGB32* pixels, std::int32_t count, const VT_Packing* packing) = 0;
};

/// The renderer at the bottom of a chain: a window of width x height pixels in
/// the given colour system (1 byte a pixel indexed, 4 bytes r, g, b, a in the
/// 32-bit one), rows[y] pointing at device row y, highest row first in memory.
///
/// Its DCI Index8 action (slot 101) stores, for every pixel of the rectangle
/// inside the window, the index (indexed) or the palette entry's four bytes
/// (32-bit). Its DCI RGB32 action (slot 97) stores the nearest palette index
/// by squared distance over the three colour bytes, lowest index on a tie,
/// alpha ignored (indexed), or the pixel's four bytes (32-bit); it never
/// blends. Pixels outside the window are not stored, and an empty rectangle
/// (end.x < start.x or start.y < end.y) stores nothing. The palette is the
/// driver's "Palette" option at the time of the call (a VT_Palette_Data set
/// as a counted object). Without one, Index8 pixel v becomes (v, v, v, 255)
/// in the 32-bit colour system, and every RGB32 pixel index 0 in the indexed
/// one. Its other slots are empty: calls on them draw nothing.
///
/// Its current renderer options report the window size and colour system; its
/// current options hold "Color Buffer" (a pointer to the buffer image) when
/// the device publishes its buffer.
class VEXA_API VT_Output_Device final : public VT_Renderer_Data {
public:
    /// A device on `driver` (not owned; it must outlive the device, and may
    /// be null: no palette) with a zero-filled buffer, publishing it as
    /// "Color Buffer" when `publish_color_buffer` is true. The buffer holds
    /// one byte a pixel when `color_system.kind` is 0, four otherwise.
    /// Null when the device or its buffer cannot be allocated (the "Color
    /// Buffer" option it is asked to publish included), or the size is not
    /// positive. The caller owns the new, unreferenced device: hold it
    /// through a VT_Counted_Pointer.
    static VT_Output_Device* create(VT_Driver_Data* driver, std::int32_t width, std::int32_t height,
                                    VT_Color_System color_system, bool publish_color_buffer);
    /// Drops the device's reference on its buffer; a renderer or value that
    /// still holds the buffer keeps it alive.
    ~VT_Output_Device() override;
    /// A device cannot be copied: always null.
    VT_Counted* clone() const override;

    /// The buffer: rows[y] points at device row y (column 0); width and height
    /// are the window's. The device owns it; write pixels through `rows` to
    /// clear it to a colour of your own.
    VT_Image& buffer() const noexcept { return *buffer_; }
    /// Sets the observer of the device's image actions; null removes it. The
    /// device does not own it.
    void set_observer(VT_Output_Observer* observer) noexcept { observer_ = observer; }
    /// The observer set, or null.
    VT_Output_Observer* observer() const noexcept { return observer_; }

private:
    VT_Output_Device(VT_Driver_Data* driver, VT_Image* buffer, VT_Color_System color_system, bool publish_color_buffer);
    VT_Shared_Image buffer_;
    VT_Output_Observer* observer_ = nullptr;
};
