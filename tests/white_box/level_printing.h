#pragma once

#include <ostream>

#include "raster/pixel_loops.h"

namespace tarnwick {

// How GoogleTest prints a level, in failure messages of the suites that
// take one as their parameter: by name, not as raw bytes.
inline void PrintTo(Instruction_Set level, std::ostream* out) { *out << instruction_set_name(level); }

}  // namespace tarnwick
