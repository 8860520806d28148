// The SIMD levels of x86-64 builds and the CPU query that offers them: the
// only file outside the level files that knows the instruction set.
#include <cpuid.h>

#include "raster/simd_pixel_loops.h"

namespace tarnwick {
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

}  // namespace

const Pixel_Loops* offered_simd_loops(Instruction_Set level) noexcept {
    switch (level) {
    case Instruction_Set::sse2: return read_cpu_features().sse2 ? &sse2_pixel_loops : nullptr;
    case Instruction_Set::sse41: return read_cpu_features().sse41 ? &sse41_pixel_loops : nullptr;
    case Instruction_Set::avx2: return read_cpu_features().avx2 ? &avx2_pixel_loops : nullptr;
    default: return nullptr;
    }
}

}  // namespace tarnwick
