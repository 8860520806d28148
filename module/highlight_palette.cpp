#include "raster/highlight_palette.h"
#include "module/renderer.h"

namespace tarnwick {

void CTarnwick::build_highlight_palette() {
    const VT_Option_Value value = find_driver_option(u"Palette");
    // Only a palette object has 256 entries to search; anything else in the
    // option counts as no palette, and a highlighted pixel is then drawn
    // unchanged.
    const VT_Palette palette(value.as_counted<VT_Palette_Data>());
    make_highlight_palette(palette ? palette->entries : nullptr, highlight_palette);
    highlight_palette_ready = true;
}

}  // namespace tarnwick
