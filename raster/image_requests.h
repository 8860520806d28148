#pragma once

#include <cstdint>

#include "raster/row_bands.h"
#include "raster/run_sink.h"
#include "vexa/color.h"
#include "vexa/geometry.h"
#include "vexa/image.h"

// What raster/ is asked to draw: plain values, decided by whoever asks.
// Pixel is std::uint8_t (Index8) or VT_RGB32.

namespace tarnwick {

// An image as the host passes it to a DCI image action: image row k is device
// row start.y - k and starts k * row_step bytes after pixels; its pixel i is
// device column start.x + i. A rectangle with start.y below end.y or end.x
// below start.x has no pixels.
template <class Pixel> struct Host_Image {
    VT_DCI_Point start{};
    VT_DCI_Point end{};
    std::int32_t row_step = 0;
    const Pixel* pixels = nullptr;
};

// An image to write into a colour buffer of its own pixel kind. Only the part
// inside the buffer (and, masked, inside the mask raster) is written, each
// pixel as if the whole image were drawn.
template <class Pixel> struct Write_Request {
    Host_Image<Pixel> image;
    const VT_Image* buffer = nullptr;  // rows by device row
    // The clip mask's raster, laid out as mask/mask_layout.h says; null
    // draws unclipped.
    const VT_Image* mask = nullptr;
    bool highlighted = false;
    // Highlighted: the pattern's phases are those of this point at the
    // image's first pixel (highlight_pattern.h).
    VT_DCI_Point pattern_origin{};
    // Index8: the transparent index (an int, so a value outside 0..255
    // matches none) and the 256-entry highlight palette.
    std::int32_t magic = -1;
    const std::uint8_t* palette = nullptr;
    // Where a large image's bands may be drawn; null: on the calling thread.
    Band_Runner* bands = nullptr;
};

void write_image(const Write_Request<std::uint8_t>& request) noexcept;
void write_image(const Write_Request<VT_RGB32>& request) noexcept;

// An image to pass on as runs of visible pixels, each an image one row high
// (Index8: indices other than magic; RGB32: alpha other than 0), or, plain
// RGB32 without a transparent pixel, whole in one call. Highlighted rows are
// passed on from a scratch row with their pattern pixels substituted, the
// pattern's column phase one column to the left of the writers'.
template <class Pixel> struct Forward_Request {
    Host_Image<Pixel> image;
    Run_Sink<Pixel> sink;
    bool highlighted = false;
    // Index8: as in Write_Request.
    std::int32_t magic = -1;
    const std::uint8_t* palette = nullptr;
    // Plain RGB32: treat every pixel as drawable, so the image goes whole.
    bool as_opaque = false;
};

void forward_image(const Forward_Request<std::uint8_t>& request);
void forward_image(const Forward_Request<VT_RGB32>& request);

// Highlighted rows are substituted in a scratch row of this many pixels; a
// wider row is passed on in segments of this width, which no run crosses.
inline constexpr std::int32_t scratch_row_pixels = 2048;

}  // namespace tarnwick
