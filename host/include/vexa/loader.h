/// @file
/// Opening a renderer module from its file.
#pragma once

#include <memory>
#include <string>

#include "vexa/export.h"
#include "vexa/renderer.h"

/// A renderer module opened from its file.
///
/// A module file, once opened, stays loaded until the process ends. Closing
/// the module (destroying this object) ends the handle, never the code:
/// renderers, mask caches and every other object the module made stay valid,
/// and may be used and dropped in any order after the module is closed.
/// Opening the same file again gives the code already loaded, even when the
/// file has changed since. A copy of the file under another name is loaded
/// beside it as another module, whose objects are its own: a renderer adopts a
/// "Mask Cache" only from its own module.
class VEXA_API VT_Module {
public:
    /// Opens the module file at `path` and finds its export VX_Renderer by
    /// name. On failure returns null and sets `error` to the path followed by
    /// the loader's reason (a file that is missing or no shared library, a
    /// library without VX_Renderer). The caller owns the module. A relative
    /// `path` without a slash is looked for as the system's loader looks for
    /// libraries; give a path with a slash for a file of your own.
    static std::unique_ptr<VT_Module> open(const std::string& path, std::string& error);
    /// Closes the handle; the module's code stays loaded (see the class).
    ~VT_Module();
    VT_Module(const VT_Module&) = delete;  ///< A module is opened once a handle.
    VT_Module& operator=(const VT_Module&) = delete;  ///< A module is opened once a handle.

    /// The module's VX_Renderer, never null: call it with the address of a
    /// pointer to the renderer below (VX_Renderer_Function).
    VX_Renderer_Function renderer_entry() const noexcept { return entry_; }
    /// The path the module was opened from, as given.
    const std::string& path() const noexcept { return path_; }

private:
    VT_Module(void* handle, VX_Renderer_Function entry, std::string path) noexcept;
    void* handle_;
    VX_Renderer_Function entry_;
    std::string path_;
};
