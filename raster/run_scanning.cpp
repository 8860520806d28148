#include "raster/scalar_pixel_loops.h"

namespace tarnwick::scalar {

std::size_t index8_find_drawable(const std::uint8_t* src, std::size_t count, std::int32_t magic) {
    std::size_t i = 0;
    while (i < count && src[i] == magic) ++i;
    return i;
}

std::size_t index8_find_transparent(const std::uint8_t* src, std::size_t count, std::int32_t magic) {
    std::size_t i = 0;
    while (i < count && src[i] != magic) ++i;
    return i;
}

std::size_t rgb32_find_drawable(const VT_RGB32* src, std::size_t count) {
    std::size_t i = 0;
    while (i < count && src[i].a == 0) ++i;
    return i;
}

std::size_t rgb32_find_transparent(const VT_RGB32* src, std::size_t count) {
    std::size_t i = 0;
    while (i < count && src[i].a != 0) ++i;
    return i;
}

}  // namespace tarnwick::scalar
