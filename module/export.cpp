#include "module/renderer.h"

// The module's only export. Storage comes from VT_Object's allocator, which
// answers null instead of throwing: then nothing is constructed.
extern "C" __attribute__((visibility("default"))) VT_Renderer_Data* VX_Renderer(VT_Renderer_Data** from) {
    void* storage = VT_Object::operator new(sizeof(CTarnwick));
    if (!storage) return nullptr;
    return new (storage) CTarnwick(from);
}
