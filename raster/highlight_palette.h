#pragma once

#include <cstdint>

#include "vexa/color.h"

namespace tarnwick {

// The index of the palette entry nearest to `color`: the first entry, in
// index order, at the smallest squared distance over the three colour bytes.
std::uint8_t nearest_palette_index(VT_RGB32 color, VT_Palette palette);

}  // namespace tarnwick
