#pragma once

#include <optional>
#include <string>
#include <vector>

#include "raster/instruction_sets.h"
#include "white_box/level_printing.h"

namespace tarnwick_test {

// Whether the operating system reports, in the CPU flags of /proc/cpuinfo,
// every extension that a level's loops are built for: SSE2; SSSE3, SSE4.1
// and POPCNT; AVX2 with BMI1, BMI2, POPCNT and LZCNT (the kernel lists AVX2
// only when it saves the YMM registers). A second opinion beside the
// module's own CPUID query; none when the flags cannot be read or the level
// is not among those above.
std::optional<bool> system_reports(tarnwick::Instruction_Set level);

// The levels of this build but scalar: those compared with the scalar
// loops. The level suites run the levels this build holds
// (tarnwick::built_instruction_sets), so a level of another architecture is
// neither run nor reported as skipped.
std::vector<tarnwick::Instruction_Set> target_simd_instruction_sets();

// For a test that needs `level`: "" when the level is offered, or when it is
// not and the system does not report it either (a skip), else why its
// absence is a fault.
std::string missing_level_fault(tarnwick::Instruction_Set level);

}  // namespace tarnwick_test
