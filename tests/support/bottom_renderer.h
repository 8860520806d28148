#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/little_endian.h"
#include "vexa/vexa.h"

namespace tarnwick_test {

// Makes `renderer`, built from null, the bottom of a chain for a test: its
// driver, and the window size and colour system in both of its renderer
// options.
void set_up_bottom_renderer(VT_Renderer_Data& renderer, VT_Driver_Data* driver, VT_Int_XY window,
                            VT_Color_System system);
// Publishes `image` (null for a null value) as "Color Buffer" in both option
// tables of `renderer`.
void publish_color_buffer(VT_Renderer_Data& renderer, VT_Image* image);

// The image rows and row width of a rectangle a bottom renderer receives;
// none of either when it is empty.
struct Received_Size {
    std::int64_t rows = 0;
    std::int64_t width = 0;
};
inline Received_Size received_size(const VT_DCI_Point& start, const VT_DCI_Point& end) noexcept {
    const std::int64_t width = std::int64_t{end.x} - start.x + 1;
    const std::int64_t height = std::int64_t{start.y} - end.y + 1;
    if (width <= 0 || height <= 0) return {};
    return {height, width};
}

// Pixel i of image row k of a received image as the device reads it: an
// index, or an RGB32 pixel's four bytes little-endian.
inline std::uint32_t received_pixel(const void* pixels, std::int32_t row_step, std::int64_t k, std::int64_t i,
                                    int pixel_bytes) noexcept {
    const auto* at = static_cast<const std::uint8_t*>(pixels) + k * row_step + i * pixel_bytes;
    return load_little_endian(at, static_cast<std::size_t>(pixel_bytes));
}

}  // namespace tarnwick_test
