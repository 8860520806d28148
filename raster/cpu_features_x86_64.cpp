// The CPU query of x86-64 builds. Read with CPUID directly: the compiler's
// __builtin_cpu_supports would link in a load-time constructor, and the
// module runs none.
#include <cpuid.h>

#include "raster/cpu_features.h"

namespace tarnwick {

Cpu_Features x86_cpu_features(const X86_Cpu_Words& words) noexcept {
    Cpu_Features features = 0;
    const auto add_if = [&](bool offered, Cpu_Features feature) {
        if (offered) features |= feature;
    };
    add_if((words.leaf1_edx & bit_SSE2) != 0, cpu_feature::sse2);
    add_if((words.leaf1_ecx & bit_SSSE3) != 0, cpu_feature::ssse3);
    add_if((words.leaf1_ecx & bit_SSE4_1) != 0, cpu_feature::sse41);
    add_if((words.leaf1_ecx & bit_POPCNT) != 0, cpu_feature::popcnt);
    // AVX2 code needs the operating system to save the SSE and AVX state
    // (XCR0 bits 1 and 2), which it announces with OSXSAVE; AVX-512 code the
    // opmask, upper ZMM halves and upper sixteen ZMM registers too (bits 5,
    // 6 and 7).
    const bool os_saves_ymm = (words.leaf1_ecx & bit_OSXSAVE) && (words.xcr0 & 0x6u) == 0x6u;
    const bool os_saves_zmm = os_saves_ymm && (words.xcr0 & 0xE0u) == 0xE0u;
    const bool avx = os_saves_ymm && (words.leaf1_ecx & bit_AVX);
    add_if(avx && (words.leaf7_ebx & bit_AVX2), cpu_feature::avx2);
    add_if(avx && (words.leaf1_ecx & bit_FMA), cpu_feature::fma);
    add_if(avx && (words.leaf1_ecx & bit_F16C), cpu_feature::f16c);
    const bool avx512f = os_saves_zmm && (words.leaf7_ebx & bit_AVX512F);
    add_if(avx512f, cpu_feature::avx512f);
    add_if(avx512f && (words.leaf7_ebx & bit_AVX512BW), cpu_feature::avx512bw);
    add_if(avx512f && (words.leaf7_ebx & bit_AVX512VL), cpu_feature::avx512vl);
    add_if(avx512f && (words.leaf7_ecx & bit_AVX512VBMI), cpu_feature::avx512vbmi);
    add_if(avx512f && (words.leaf7_ecx & bit_AVX512BITALG), cpu_feature::avx512bitalg);
    add_if((words.leaf7_ebx & bit_BMI) != 0, cpu_feature::bmi1);
    add_if((words.leaf7_ebx & bit_BMI2) != 0, cpu_feature::bmi2);
    add_if((words.extended1_ecx & bit_LZCNT) != 0, cpu_feature::lzcnt);
    return features;
}

Cpu_Features cpu_features() noexcept {
    X86_Cpu_Words words;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        words.leaf1_ecx = c;
        words.leaf1_edx = d;
    }
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        words.leaf7_ebx = b;
        words.leaf7_ecx = c;
    }
    if (__get_cpuid(0x80000001u, &a, &b, &c, &d)) words.extended1_ecx = c;
    if (words.leaf1_ecx & bit_OSXSAVE) {
        unsigned xcr0_low = 0, xcr0_high = 0;
        __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
        words.xcr0 = xcr0_low;
    }
    return x86_cpu_features(words);
}

}  // namespace tarnwick
