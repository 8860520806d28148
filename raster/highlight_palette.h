#pragma once

#include <cstdint>

#include "vexa/color.h"

namespace tarnwick {

// The highlight palette of a palette of 256 entries: entry i is the index of
// the entry nearest to the complement of entry i's colour (each of its three
// colour bytes 255 minus itself, alpha kept), the first in index order at the
// smallest squared distance over the colour bytes. Without entries, every
// index stands for itself.
void make_highlight_palette(const VT_Palette_Entry* entries, std::uint8_t (&highlight_palette)[256]) noexcept;

}  // namespace tarnwick
