/*
 * Fills the table that gives each palette index its highlighted index, with one nearest-entry
 * search per entry.
 */
#include "raster/highlight_palette.h"

#include "raster/pixel_loops.h"

namespace tarnwick {

// Entries, when given, must hold 256 elements, as all are read.
void make_highlight_palette(const VT_Palette_Entry* entries, std::uint8_t (&highlight_palette)[256]) noexcept {
    if (!entries) {
        for (int i = 0; i < 256; ++i) highlight_palette[i] = static_cast<std::uint8_t>(i);
        return;
    }
    const auto nearest_entry = pixel_loops().nearest_entry;
    for (int i = 0; i < 256; ++i) {
        const VT_RGB32 color = entries[i].color;
        // Colour bytes (10, 200, 255) become (245, 55, 0).
        const VT_RGB32 complement{static_cast<std::uint8_t>(255 - color.r), static_cast<std::uint8_t>(255 - color.g),
                                  static_cast<std::uint8_t>(255 - color.b), color.a};
        highlight_palette[i] = nearest_entry(complement, entries);
    }
}

}  // namespace tarnwick
