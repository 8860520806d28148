#include "module/renderer.h"

// The module's only export. VT_Object's allocator answers null instead of
// throwing, so without storage the new-expression yields null and constructs
// nothing; should construction itself throw, the storage goes back to that
// allocator.
extern "C" __attribute__((visibility("default"))) VT_Renderer_Data* VX_Renderer(VT_Renderer_Data** from) {
    return new CTarnwick(from);
}
