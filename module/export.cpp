#include "module/renderer.h"

// The module's only export. Storage comes from VT_Object's allocator, which
// answers null instead of throwing: then nothing is constructed.
extern "C" __attribute__((visibility("default"))) VT_Renderer_Data* VX_Renderer(VT_Renderer_Data** from) {
    void* storage = VT_Object::operator new(sizeof(CTarnwick));
    if (!storage) return nullptr;
    auto* renderer = new (storage) CTarnwick(from);
    // Option values are allocated too, and one that could not be reads as
    // 0: a renderer without its "Magic Color" default of 245 is not made.
    if (renderer->option_set.magic_color_option->value().empty() ||
        renderer->current_option_set.magic_color_option->value().empty()) {
        delete renderer;
        return nullptr;
    }
    return renderer;
}
