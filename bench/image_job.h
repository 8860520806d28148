#pragma once

#include <cstdint>

#include "raster/image_requests.h"
#include "raster/image_rows.h"
#include "test_images.h"
#include "vexa/vexa.h"

namespace tarnwick_bench {

// One image the size of its target, passed as a host passes it: start at
// the top-left corner (device row height - 1), the top row first in memory,
// a plain rendition without clip contours.
struct Image_Job {
    Image_Size size;
    const void* pixels;
    VT_Rendition rendition;
    VT_DCI_Point start;
    VT_DCI_Point end;
    std::int32_t row_step;

    template <class Pixel> const Pixel* first_pixel() const noexcept { return static_cast<const Pixel*>(pixels); }
    template <class Pixel> tarnwick::Host_Image<Pixel> host_image() const noexcept {
        return {start, end, row_step, first_pixel<Pixel>()};
    }
    template <class Pixel> const Pixel* row(std::int64_t k) const noexcept {
        return tarnwick::source_row(first_pixel<Pixel>(), k, row_step);
    }
    std::size_t width() const noexcept { return static_cast<std::size_t>(size.width); }
};

template <class Pixel> Image_Job whole_image(Image_Size size, const Pixel* pixels) {
    return Image_Job{size,
                     pixels,
                     VT_Rendition{},
                     VT_DCI_Point{0, size.height - 1},
                     VT_DCI_Point{size.width - 1, 0},
                     static_cast<std::int32_t>(size.width * sizeof(Pixel))};
}

// The whole of the image of one kind, size and layout.
inline Image_Job whole_image(Pixel_Kind kind, Image_Size size, Layout layout) {
    if (kind == Pixel_Kind::index8) return whole_image(size, index8_image(size, layout).data());
    return whole_image(size, rgb32_image(size, layout).data());
}

}  // namespace tarnwick_bench
