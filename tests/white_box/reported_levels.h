#pragma once

#include <optional>
#include <string>
#include <vector>

#include "raster/pixel_loops.h"
#include "white_box/level_printing.h"

namespace tarnwick_test {

// Whether the operating system reports, in the CPU flags of /proc/cpuinfo,
// every extension that a level's loops are built for: SSE2; SSSE3, SSE4.1
// and POPCNT; AVX2 with BMI1, BMI2, POPCNT and LZCNT (the kernel lists AVX2
// only when it saves the YMM registers). A second opinion beside the
// module's own CPUID query; none when the flags cannot be read.
std::optional<bool> system_reports(tarnwick::Instruction_Set level);

// The levels a CPU of the architecture this build is for may offer, scalar
// first: the level suites run these, so a level of another architecture is
// neither run nor reported as skipped.
std::vector<tarnwick::Instruction_Set> target_instruction_sets();
// The same without scalar: the levels compared with the scalar loops.
std::vector<tarnwick::Instruction_Set> target_simd_instruction_sets();

// For a test that needs `level`: "" when the level is offered, or when it is
// not and the system does not report it either (a skip), else why its
// absence is a fault.
std::string missing_level_fault(tarnwick::Instruction_Set level);

}  // namespace tarnwick_test
