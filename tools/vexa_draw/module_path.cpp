#include "vexa_draw/module_path.h"

#include <filesystem>

namespace vexa_draw {

std::string default_module_path() {
    // VEXA_DRAW_MODULE_FROM_PROGRAM is the module's path relative to the
    // program's folder, VEXA_DRAW_MODULE_BUILD_PATH its path when built.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return VEXA_DRAW_MODULE_BUILD_PATH;
    return (program.parent_path() / VEXA_DRAW_MODULE_FROM_PROGRAM).lexically_normal().string();
}

}  // namespace vexa_draw
