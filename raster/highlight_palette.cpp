#include "raster/highlight_palette.h"

#include "module/renderer.h"
#include "raster/pixel_loops.h"

namespace tarnwick {

std::uint8_t nearest_palette_index(VT_RGB32 color, VT_Palette palette) {
    return pixel_loops().nearest_palette_index(color, palette->entries);
}

void CTarnwick::build_highlight_palette() {
    const VT_Option_Value value = find_driver_option(u"Palette");
    // Only a palette object has 256 entries to search; anything else in the
    // option counts as no palette.
    const VT_Palette palette(value.as_counted<VT_Palette_Data>());
    if (!palette) {
        // No palette to invert against: every index stands for itself, so a
        // highlighted pixel is drawn unchanged.
        for (int i = 0; i < 256; ++i) highlight_palette[i] = static_cast<std::uint8_t>(i);
        highlight_palette_ready = true;
        return;
    }
    for (int i = 0; i < 256; ++i) {
        const VT_RGB32 color = palette->entries[i].color;
        const VT_RGB32 complement{static_cast<std::uint8_t>(255 - color.r), static_cast<std::uint8_t>(255 - color.g),
                                  static_cast<std::uint8_t>(255 - color.b), color.a};
        highlight_palette[i] = nearest_palette_index(complement, palette);
    }
    highlight_palette_ready = true;
}

}  // namespace tarnwick
