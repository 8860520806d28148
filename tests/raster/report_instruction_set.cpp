// Prints the instruction-set level this process chooses for its row loops,
// for the test of TARNWICK_ISA, which runs it with the variable set.
#include <cstdio>

#include "raster/instruction_sets.h"

int main() {
    const tarnwick::Instruction_Set chosen = tarnwick::selected_instruction_set();
    if (&tarnwick::pixel_loops() != tarnwick::pixel_loops_for(chosen)) {
        std::printf("the loops in use are not those of the chosen level\n");
        return 1;
    }
    std::printf("chosen level: %s\n", tarnwick::instruction_set_name(chosen));
    return 0;
}
