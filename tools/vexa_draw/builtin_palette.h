#pragma once

#include <array>

#include "vexa/color.h"

namespace vexa_draw {

// The palette of a scene without "palette": a 6 x 6 x 6 colour cube in
// entries 0..215 (steps of 51), then 40 greys from black to white.
std::array<VT_RGB32, 256> builtin_palette();

}  // namespace vexa_draw
