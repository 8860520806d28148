#pragma once

#include <string>

namespace vexa_draw {

// The module file built beside this program, or installed with it: found
// from the program's own location, so a build tree or an installed prefix
// keeps working when moved.
std::string default_module_path();

}  // namespace vexa_draw
