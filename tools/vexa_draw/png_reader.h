#pragma once

#include <optional>
#include <string>

#include "vexa_draw/scene.h"

namespace vexa_draw {

// Decodes the PNG file at `path` into the pixels of `image`, whose kind says
// how: rgb32 takes any colour type, expanded to 8-bit RGBA (grey to grey
// colours, a palette to its colours, missing alpha as 255); index8 takes a
// palette PNG and keeps its indices. Sets width, height and the pixels, top
// row first. On failure returns why, and `image` holds no pixels.
std::optional<std::string> read_png_image(const std::string& path, Image_Draw& image);

}  // namespace vexa_draw
