/*
 * Fills in the driver, window, colour system and colour buffer of a renderer that tests place at
 * the bottom of a chain.
 */
#include "support/bottom_renderer.h"

namespace tarnwick_test {

void set_up_bottom_renderer(VT_Renderer_Data& renderer, VT_Driver_Data* driver, VT_Int_XY window,
                            VT_Color_System system) {
    renderer.driver_data = driver;
    for (VT_Renderer_Options* o : {&renderer.renderer_options, &renderer.current_renderer_options}) {
        o->set_window_size(window);
        o->set_color_system(system);
    }
}

void publish_color_buffer(VT_Renderer_Data& renderer, VT_Image* image) {
    VT_Option option(u"Color Buffer", VT_Option_Enum::Renderer, static_cast<void*>(nullptr));
    VT_Option* in_options = renderer.options.add(option);
    VT_Option* in_current = renderer.current_options.add(option);
    // A null image is stored as a null void pointer, the same type the option was created with,
    // not as a null VT_Image pointer.
    const VT_Option_Value value = image ? VT_Option_Value(image) : VT_Option_Value(static_cast<void*>(nullptr));
    in_options->set(value);
    in_current->set(value);
}

}  // namespace tarnwick_test
