#pragma once

#include "raster/instruction_sets.h"
#include "white_box/level_printing.h"

namespace tarnwick_test {

// Puts the process's instruction-set level back as it found it.
class Level_Restorer {
public:
    Level_Restorer() noexcept : level_(tarnwick::selected_instruction_set()) {}
    ~Level_Restorer() { tarnwick::select_instruction_set_for_testing(level_); }
    Level_Restorer(const Level_Restorer&) = delete;
    Level_Restorer& operator=(const Level_Restorer&) = delete;

private:
    tarnwick::Instruction_Set level_;
};

}  // namespace tarnwick_test
