#include "vexa/loader.h"

#include <dlfcn.h>

VT_Module::VT_Module(void* handle, VX_Renderer_Function entry, std::string path) noexcept
    : handle_(handle), entry_(entry), path_(std::move(path)) {}

VT_Module::~VT_Module() { dlclose(handle_); }

std::unique_ptr<VT_Module> VT_Module::open(const std::string& path, std::string& error) {
    // Never unmapped: renderers, mask caches and every other object a module
    // makes run its code, and a host may drop them after closing the module.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* reason = dlerror();
        error = path + ": " + (reason ? reason : "the module could not be loaded");
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(handle, "VX_Renderer");
    const char* reason = dlerror();
    if (reason || !symbol) {
        error = path + ": " + (reason ? reason : "the module does not export VX_Renderer");
        dlclose(handle);
        return nullptr;
    }
    auto entry = reinterpret_cast<VX_Renderer_Function>(symbol);
    return std::unique_ptr<VT_Module>(new VT_Module(handle, entry, path));
}
