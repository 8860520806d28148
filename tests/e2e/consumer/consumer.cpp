// Loads tarnwick10.vxm from the installed module directory, makes a renderer
// on an output device, establishes and destroys it. Exits 0 when all of that
// worked.

#include <cstdio>
#include <memory>
#include <string>

#include "vexa/loader.h"
#include "vexa/vexa.h"

int main() {
    const std::string path = std::string(VEXA10_MODULE_DIR) + "/tarnwick10.vxm";
    std::string error;
    // Declared first and so destroyed last: the code of the renderer lives in the module, which
    // has to stay loaded until the renderer is gone.
    const std::unique_ptr<VT_Module> module = VT_Module::open(path, error);
    if (!module) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    VT_Counted_Pointer<VT_Driver_Data> driver(new VT_Driver_Data);
    driver->options.add(VT_Option(u"Color System", VT_Option_Enum::Renderer, std::int32_t{1}));
    VT_Counted_Pointer<VT_Output_Device> device(VT_Output_Device::create(driver.get(), 4, 4, VT_Color_System{1}, true));
    if (!device) return 2;

    // The entry takes the address of a pointer to the renderer below, not that renderer itself.
    VT_Renderer_Data* from = device.get();
    VT_Renderer_Data* renderer = module->renderer_entry()(&from);
    if (!renderer) {
        std::fprintf(stderr, "%s: VX_Renderer returned null\n", path.c_str());
        return 3;
    }
    // The checks short-circuit, so establish_all runs only on a renderer that is linked to the
    // device and has its option.
    const bool ok = renderer->next_renderer == device.get() && renderer->options.find(u"Magic Color") &&
                    renderer->establish_all() == 0;
    // Deleted before the result is looked at, so destruction is exercised on the failing path as
    // well.
    delete renderer;
    if (!ok) {
        std::fprintf(stderr, "%s: the renderer is not what the module should make\n", path.c_str());
        return 4;
    }
    std::printf("%s: renderer made, established and destroyed\n", path.c_str());
    return 0;
}
