#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "raster/pixel_loops.h"
#include "raster/row_loops.h"

namespace tarnwick {

// An instruction-set level of the pixel loops, by its place in the list of
// levels (cmake/levels.cmake): scalar, then the SIMD levels of every
// architecture (x86-64: sse2, sse41, avx2, avx512; aarch64: neon). A build holds
// scalar and the levels of its target; a level of another architecture is
// simply never offered.
enum class Instruction_Set : int {};
inline constexpr Instruction_Set scalar_instruction_set{0};

// Every level, in the list's order.
std::vector<Instruction_Set> all_instruction_sets();
// The levels this build holds, scalar first, whether or not this CPU offers
// them.
std::vector<Instruction_Set> built_instruction_sets();
// Those of them this CPU offers; for tests and benchmarks (the module itself
// never calls it).
std::vector<Instruction_Set> offered_instruction_sets();

const char* instruction_set_name(Instruction_Set level) noexcept;
std::optional<Instruction_Set> instruction_set_named(std::string_view name) noexcept;

// The level chosen for this process, whose loops pixel_loops() answers: the
// best level the CPU offers, capped by the environment variable TARNWICK_ISA
// (a level's name), read once.
Instruction_Set selected_instruction_set() noexcept;

// The loops of one level, or null when this CPU or build lacks it; for
// tests and benchmarks.
const Pixel_Loops* pixel_loops_for(Instruction_Set level) noexcept;
const Row_Loops* row_loops_for(Instruction_Set level) noexcept;

// How the choice is made, for tests. The cap that a TARNWICK_ISA setting
// names: the level of that name, or the last level for null or a name of no
// level (no cap). A cap is a place in the list, so on aarch64 an x86 level
// caps at scalar and on x86-64 neon caps nothing.
Instruction_Set instruction_set_cap(const char* setting) noexcept;
// Whether a TARNWICK_ISA setting names a level; null counts as known, being
// no setting at all.
bool instruction_set_setting_known(const char* setting) noexcept;
// The best level up to a cap that this CPU and build offer.
Instruction_Set best_instruction_set(Instruction_Set cap) noexcept;

// Tests and benchmarks that compare levels in one process: makes `level` the
// selected one when this CPU and build offer it, and answers whether it did.
bool select_instruction_set_for_testing(Instruction_Set level) noexcept;

}  // namespace tarnwick
