#include "vexa_draw/module_path.h"

#include <filesystem>

namespace vexa_draw {

std::string default_module_path() {
    // VEXA_DRAW_MODULE_FROM_PROGRAM is the module's path relative to the
    // program's folder, VEXA_DRAW_MODULE_BUILD_PATH its path when built,
    // VEXA_DRAW_MODULE_FROM_INSTALLED_PROGRAM the same relative path once
    // both are installed.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return VEXA_DRAW_MODULE_BUILD_PATH;
    const std::filesystem::path beside = (program.parent_path() / VEXA_DRAW_MODULE_FROM_PROGRAM).lexically_normal();
    if (std::filesystem::exists(beside, error)) return beside.string();
    // Installed, the program and the module lie in the prefix's own folders.
    const std::filesystem::path installed = (program.parent_path() / VEXA_DRAW_MODULE_FROM_INSTALLED_PROGRAM);
    if (std::filesystem::exists(installed, error)) return installed.lexically_normal().string();
    return beside.string();
}

std::string loadable_module_path(const std::string& path) {
    return path.find('/') == std::string::npos ? "./" + path : path;
}

std::string module_failure_line(const std::string& path, const std::string& loaded, const std::string& error) {
    std::string reason = error;
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const std::string& prefix : {loaded + ": ", path + ": "}) {
            if (reason.size() > prefix.size() && reason.compare(0, prefix.size(), prefix) == 0) {
                reason.erase(0, prefix.size());
                stripped = true;
            }
        }
    }
    return path + ": " + reason;
}

}  // namespace vexa_draw
