#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "raster/instruction_sets.h"

namespace tarnwick {

// How GoogleTest prints a level, in failure messages of the suites that
// take one as their parameter: by name, not as raw bytes.
inline void PrintTo(Instruction_Set level, std::ostream* out) { *out << instruction_set_name(level); }

// The name of a level suite's case: the level's name.
inline std::string level_name(const ::testing::TestParamInfo<Instruction_Set>& info) {
    return instruction_set_name(info.param);
}

}  // namespace tarnwick
