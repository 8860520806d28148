#pragma once

#include <string>

namespace vexa_draw {

// The module file built beside this program: found from the program's own
// location, so a build tree keeps working when moved.
std::string default_module_path();

}  // namespace vexa_draw
