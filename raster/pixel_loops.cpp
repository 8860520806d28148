#include "raster/pixel_loops.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "raster/scalar_pixel_loops.h"

namespace tarnwick {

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
};

namespace {

bool cpu_offers(Instruction_Set level) noexcept {
    switch (level) {
        case Instruction_Set::scalar: return true;
        default: return false;
    }
}

const Pixel_Loops* table_of(Instruction_Set level) noexcept {
    switch (level) {
        case Instruction_Set::scalar: return &scalar_pixel_loops;
        default: return nullptr;
    }
}

Instruction_Set cap_from_environment() noexcept {
    const char* setting = std::getenv("TARNWICK_ISA");
    if (!setting) return Instruction_Set::avx2;
    for (int level = 0; level <= static_cast<int>(Instruction_Set::avx2); ++level) {
        const auto candidate = static_cast<Instruction_Set>(level);
        if (std::strcmp(setting, instruction_set_name(candidate)) == 0) return candidate;
    }
    return Instruction_Set::avx2;
}

Instruction_Set best_level() noexcept {
    const Instruction_Set cap = cap_from_environment();
    for (int level = static_cast<int>(cap); level > 0; --level) {
        const auto candidate = static_cast<Instruction_Set>(level);
        if (pixel_loops_for(candidate)) return candidate;
    }
    return Instruction_Set::scalar;
}

// Chosen on first use; a constant-initialised atomic, so loading the module
// runs no constructor.
std::atomic<int> chosen_level{-1};

}  // namespace

const char* instruction_set_name(Instruction_Set level) noexcept {
    switch (level) {
        case Instruction_Set::scalar: return "scalar";
        case Instruction_Set::sse2: return "sse2";
        case Instruction_Set::sse41: return "sse41";
        case Instruction_Set::avx2: return "avx2";
    }
    return "scalar";
}

const Pixel_Loops* pixel_loops_for(Instruction_Set level) noexcept {
    return cpu_offers(level) ? table_of(level) : nullptr;
}

Instruction_Set selected_instruction_set() noexcept {
    int level = chosen_level.load(std::memory_order_acquire);
    if (level < 0) {
        level = static_cast<int>(best_level());
        chosen_level.store(level, std::memory_order_release);
    }
    return static_cast<Instruction_Set>(level);
}

bool select_instruction_set_for_testing(Instruction_Set level) noexcept {
    if (!pixel_loops_for(level)) return false;
    chosen_level.store(static_cast<int>(level), std::memory_order_release);
    return true;
}

const Pixel_Loops& pixel_loops() noexcept {
    return *table_of(selected_instruction_set());
}

}  // namespace tarnwick
