#include "raster/scalar_pixel_loops.h"

namespace tarnwick::scalar {
namespace {

// An edge is written at every pixel and counted where the pixel differs
// from the one before it in being drawable, so no branch depends on the
// pixels.
template <class Drawable> std::size_t run_edges(std::size_t count, Drawable drawable, std::uint16_t* edges) {
    std::size_t n = 0;
    bool before = false;
    for (std::size_t i = 0; i < count; ++i) {
        const bool here = drawable(i);
        edges[n] = static_cast<std::uint16_t>(i);
        n += here != before ? 1 : 0;
        before = here;
    }
    edges[n] = static_cast<std::uint16_t>(count);
    return n + (before ? 1 : 0);
}

}  // namespace

std::size_t index8_run_edges(const std::uint8_t* src, std::size_t count, std::int32_t magic, std::uint16_t* edges) {
    return run_edges(
        count, [&](std::size_t i) { return src[i] != magic; }, edges);
}

std::size_t rgb32_run_edges(const VT_RGB32* src, std::size_t count, std::uint16_t* edges) {
    return run_edges(
        count, [&](std::size_t i) { return src[i].a != 0; }, edges);
}

std::size_t rgb32_find_transparent(const VT_RGB32* src, std::size_t count) {
    std::size_t i = 0;
    while (i < count && src[i].a != 0) ++i;
    return i;
}

}  // namespace tarnwick::scalar
