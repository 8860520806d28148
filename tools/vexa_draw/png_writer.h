#pragma once

#include <array>
#include <string>

#include "vexa/color.h"
#include "vexa/image.h"
#include "vexa_draw/scene.h"

namespace vexa_draw {

// The largest enlargement write_png makes.
inline constexpr int max_png_scale = 16;

// Writes an output buffer as a PNG file, the highest device row at the top:
// rgb32 as 8-bit RGBA, indexed as an 8-bit palette image whose PLTE holds the
// 256 colours of `palette` (no transparency chunk), to the file open on `fd`.
// On failure returns false with the reason in `error`, which begins with
// `name`. With `scale` above 1 every pixel becomes a square of scale x scale
// pixels of its colour (nearest neighbour, no smoothing), so single pixels
// can be seen.
bool write_png(int fd, const std::string& name, const VT_Image& buffer, Color_System color_system,
               const std::array<VT_RGB32, 256>& palette, int scale, std::string& error);

}  // namespace vexa_draw
