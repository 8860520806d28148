/*
 * Picks one table of loops for the process and hands it out. The first request reads TARNWICK_ISA
 * as an upper limit, walks down from it to a level that has a table, and keeps table and level in
 * two atomics. Later requests only load them, unless the testing call replaces both.
 */
#include "raster/pixel_loops.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "raster/image_walk.h"
#include "raster/scalar_pixel_loops.h"
#include "raster/simd_pixel_loops.h"

namespace tarnwick {
namespace {

using Scalar_Images = Image_Loops<scalar::Index8_Rows, scalar::Rgb32_Rows>;

}  // namespace

const Pixel_Loops scalar_pixel_loops = {
    scalar::index8_row,
    scalar::index8_row_highlighted,
    scalar::index8_row_masked,
    scalar::index8_row_masked_highlighted,
    scalar::rgb32_row_blend,
    scalar::rgb32_row_highlighted,
    scalar::rgb32_row_masked,
    scalar::rgb32_row_masked_highlighted,
    scalar::index8_find_drawable,
    scalar::index8_find_transparent,
    scalar::rgb32_find_drawable,
    scalar::rgb32_find_transparent,
    scalar::index8_row_substitute,
    scalar::rgb32_row_substitute,
    scalar::nearest_palette_index,
    {{Scalar_Images::index8<false, false>, Scalar_Images::index8<false, true>},
     {Scalar_Images::index8<true, false>, Scalar_Images::index8<true, true>}},
    {{Scalar_Images::rgb32<false, false>, Scalar_Images::rgb32<false, true>},
     {Scalar_Images::rgb32<true, false>, Scalar_Images::rgb32<true, true>}},
};

namespace {

// Null means the level cannot be used; scalar never gives null, so the search for a level has
// somewhere to end.
const Pixel_Loops* table_of(Instruction_Set level) noexcept {
    return level == Instruction_Set::scalar ? &scalar_pixel_loops : offered_simd_loops(level);
}

// Chosen on first use; constant-initialised atomics, so loading the module
// runs no constructor. The table is kept beside its level because asking the
// CPU again (CPUID traps to the hypervisor in a virtual machine) would cost
// more than drawing a small image.
std::atomic<int> chosen_level{-1};
std::atomic<const Pixel_Loops*> chosen_table{nullptr};

}  // namespace

// The match is exact, case included: "avx2" caps the level, while "AVX2" or an empty string leaves
// it uncapped, as null does.
Instruction_Set instruction_set_cap(const char* setting) noexcept {
    if (setting) {
        for (const Instruction_Set level : all_instruction_sets)
            if (std::strcmp(setting, instruction_set_name(level)) == 0) return level;
    }
    return highest_instruction_set;
}

// Tells a misspelt setting, which instruction_set_cap treats like none at all, from an absent one,
// which counts as known.
bool instruction_set_setting_known(const char* setting) noexcept {
    if (!setting) return true;
    for (const Instruction_Set level : all_instruction_sets)
        if (std::strcmp(setting, instruction_set_name(level)) == 0) return true;
    return false;
}

Instruction_Set best_instruction_set(Instruction_Set cap) noexcept {
    // Goes down by enumerator value, so the order of the enumerators is the order of preference.
    for (int level = static_cast<int>(cap); level > 0; --level) {
        const auto candidate = static_cast<Instruction_Set>(level);
        if (pixel_loops_for(candidate)) return candidate;
    }
    return Instruction_Set::scalar;
}

const char* instruction_set_name(Instruction_Set level) noexcept {
    switch (level) {
    case Instruction_Set::scalar: return "scalar";
    case Instruction_Set::sse2: return "sse2";
    case Instruction_Set::sse41: return "sse41";
    case Instruction_Set::avx2: return "avx2";
    case Instruction_Set::neon: return "neon";
    }
    return "scalar";
}

const Pixel_Loops* pixel_loops_for(Instruction_Set level) noexcept { return table_of(level); }

Instruction_Set selected_instruction_set() noexcept {
    int level = chosen_level.load(std::memory_order_acquire);
    if (level < 0) {
        const Instruction_Set best = best_instruction_set(instruction_set_cap(std::getenv("TARNWICK_ISA")));
        // The table is stored before the level: a thread that loads a level of 0 or more with
        // acquire then also sees a table. Threads racing through the first use take no lock; each
        // makes the choice and stores it.
        chosen_table.store(table_of(best), std::memory_order_release);
        level = static_cast<int>(best);
        chosen_level.store(level, std::memory_order_release);
    }
    return static_cast<Instruction_Set>(level);
}

bool select_instruction_set_for_testing(Instruction_Set level) noexcept {
    const Pixel_Loops* table = pixel_loops_for(level);
    // Refused before either store, so a failed call leaves the earlier choice in place.
    if (!table) return false;
    chosen_table.store(table, std::memory_order_release);
    chosen_level.store(static_cast<int>(level), std::memory_order_release);
    return true;
}

const Pixel_Loops& pixel_loops() noexcept {
    const Pixel_Loops* table = chosen_table.load(std::memory_order_acquire);
    if (!table) {
        selected_instruction_set();
        // Not null here: the call above either stored a table itself or read a level that was
        // published after one.
        table = chosen_table.load(std::memory_order_acquire);
    }
    return *table;
}

}  // namespace tarnwick
