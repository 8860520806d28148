#pragma once

#include <memory>
#include <string>

#include "vexa/export.h"
#include "vexa/renderer.h"

// A renderer module opened from its file.
class VEXA_API VT_Module {
public:
    // Opens the module file at `path` and finds its export VX_Renderer by
    // name. On failure returns null and sets `error` to the path followed by
    // the loader's reason.
    static std::unique_ptr<VT_Module> open(const std::string& path, std::string& error);
    ~VT_Module();
    VT_Module(const VT_Module&) = delete;
    VT_Module& operator=(const VT_Module&) = delete;

    VX_Renderer_Function renderer_entry() const noexcept { return entry_; }
    const std::string& path() const noexcept { return path_; }

private:
    VT_Module(void* handle, VX_Renderer_Function entry, std::string path) noexcept;
    void* handle_;
    VX_Renderer_Function entry_;
    std::string path_;
};
