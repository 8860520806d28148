#pragma once

#include "vexa/vexa.h"

namespace tarnwick_test {

// Makes `renderer`, built from null, the bottom of a chain for a test: its
// driver, and the window size and colour system in both of its renderer
// options.
void set_up_bottom_renderer(VT_Renderer_Data& renderer, VT_Driver_Data* driver, VT_Int_XY window,
                            VT_Color_System system);
// Publishes `image` (null for a null value) as "Color Buffer" in both option
// tables of `renderer`.
void publish_color_buffer(VT_Renderer_Data& renderer, VT_Image* image);

}  // namespace tarnwick_test
