#include "module/renderer.h"

// The module's only export. VT_Object's allocator answers null instead of
// throwing, so without storage the new-expression yields null and constructs
// nothing; should construction itself throw, the storage goes back to that
// allocator. Without a place to read the renderer below from there is no
// renderer to make; a null renderer below makes one at the bottom of a chain.
extern "C" __attribute__((visibility("default"))) VT_Renderer_Data* VX_Renderer(VT_Renderer_Data** from) {
    if (!from) return nullptr;
    auto* renderer = new tarnwick::CTarnwick(from);
    // Option values are allocated too, and one that could not be reads as
    // 0: a renderer without its "Magic Color" default of 245 is not made.
    if (renderer && (renderer->option_set.magic_color_option->value().empty() ||
                     renderer->current_option_set.magic_color_option->value().empty())) {
        delete renderer;
        return nullptr;
    }
    return renderer;
}
