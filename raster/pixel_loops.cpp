#include "raster/pixel_loops.h"

#include <cpuid.h>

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

// What each level's files are compiled for (module/CMakeLists.txt): SSE4.1
// files with SSSE3 and POPCNT, AVX2 files with BMI1, BMI2, POPCNT and LZCNT.
// Read with CPUID directly: the compiler's __builtin_cpu_supports would link
// in a load-time constructor, and the module runs none.
struct Cpu_Features {
    bool sse2 = false;
    bool sse41 = false;  // with SSSE3 and POPCNT
    bool avx2 = false;  // with the OS saving the YMM registers, BMI1, BMI2, POPCNT and LZCNT
};

Cpu_Features read_cpu_features() noexcept {
    Cpu_Features features;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return features;
    const bool popcnt = (c & bit_POPCNT) != 0;
    features.sse2 = (d & bit_SSE2) != 0;
    features.sse41 = features.sse2 && (c & bit_SSSE3) && (c & bit_SSE4_1) && popcnt;

    bool os_saves_ymm = false;
    if ((c & bit_OSXSAVE) && (c & bit_AVX)) {
        unsigned xcr0_low = 0, xcr0_high = 0;
        __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
        os_saves_ymm = (xcr0_low & 0x6u) == 0x6u;  // SSE and AVX state
    }
    bool avx2 = false, bmi = false;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        avx2 = (b & bit_AVX2) != 0;
        bmi = (b & bit_BMI) && (b & bit_BMI2);
    }
    bool lzcnt = false;
    if (__get_cpuid(0x80000001u, &a, &b, &c, &d)) lzcnt = (c & bit_LZCNT) != 0;
    features.avx2 = features.sse41 && os_saves_ymm && avx2 && bmi && lzcnt;
    return features;
}

bool cpu_offers(Instruction_Set level) noexcept {
    switch (level) {
    case Instruction_Set::scalar: return true;
    case Instruction_Set::sse2: return read_cpu_features().sse2;
    case Instruction_Set::sse41: return read_cpu_features().sse41;
    case Instruction_Set::avx2: return read_cpu_features().avx2;
    }
    return false;
}

const Pixel_Loops* table_of(Instruction_Set level) noexcept {
    switch (level) {
    case Instruction_Set::scalar: return &scalar_pixel_loops;
    case Instruction_Set::sse2: return &sse2_pixel_loops;
    case Instruction_Set::sse41: return &sse41_pixel_loops;
    case Instruction_Set::avx2: return &avx2_pixel_loops;
    }
    return nullptr;
}

// Chosen on first use; a constant-initialised atomic, so loading the module
// runs no constructor.
std::atomic<int> chosen_level{-1};

}  // namespace

Instruction_Set instruction_set_cap(const char* setting) noexcept {
    if (setting) {
        for (int level = 0; level <= static_cast<int>(Instruction_Set::avx2); ++level) {
            const auto candidate = static_cast<Instruction_Set>(level);
            if (std::strcmp(setting, instruction_set_name(candidate)) == 0) return candidate;
        }
    }
    return Instruction_Set::avx2;
}

bool instruction_set_setting_known(const char* setting) noexcept {
    return !setting || instruction_set_cap(setting) != Instruction_Set::avx2 ||
           std::strcmp(setting, instruction_set_name(Instruction_Set::avx2)) == 0;
}

Instruction_Set best_instruction_set(Instruction_Set cap) noexcept {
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
    }
    return "scalar";
}

const Pixel_Loops* pixel_loops_for(Instruction_Set level) noexcept {
    return cpu_offers(level) ? table_of(level) : nullptr;
}

Instruction_Set selected_instruction_set() noexcept {
    int level = chosen_level.load(std::memory_order_acquire);
    if (level < 0) {
        level = static_cast<int>(best_instruction_set(instruction_set_cap(std::getenv("TARNWICK_ISA"))));
        chosen_level.store(level, std::memory_order_release);
    }
    return static_cast<Instruction_Set>(level);
}

bool select_instruction_set_for_testing(Instruction_Set level) noexcept {
    if (!pixel_loops_for(level)) return false;
    chosen_level.store(static_cast<int>(level), std::memory_order_release);
    return true;
}

const Pixel_Loops& pixel_loops() noexcept { return *table_of(selected_instruction_set()); }

}  // namespace tarnwick
