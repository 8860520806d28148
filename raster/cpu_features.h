#pragma once

#include <cstdint>

namespace tarnwick {

// What a CPU offers beyond its architecture's baseline, as far as the files
// of a level are built to use it: one bit a feature. A level runs where the
// CPU offers every feature its level file says it needs.
using Cpu_Features = std::uint32_t;

namespace cpu_feature {
inline constexpr Cpu_Features sse2 = 1u << 0;
inline constexpr Cpu_Features ssse3 = 1u << 1;
inline constexpr Cpu_Features sse41 = 1u << 2;
inline constexpr Cpu_Features popcnt = 1u << 3;
// AVX2, with the operating system saving the SSE and AVX register state.
inline constexpr Cpu_Features avx2 = 1u << 4;
inline constexpr Cpu_Features bmi1 = 1u << 5;
inline constexpr Cpu_Features bmi2 = 1u << 6;
inline constexpr Cpu_Features lzcnt = 1u << 7;
// FMA and F16C, with the SSE and AVX state saved: compilers take them with
// AVX-512F, so a level built for it needs them too.
inline constexpr Cpu_Features fma = 1u << 8;
inline constexpr Cpu_Features f16c = 1u << 9;
// AVX-512 extensions, each with the operating system saving the opmask and
// ZMM register state as well as the SSE and AVX state.
inline constexpr Cpu_Features avx512f = 1u << 10;
inline constexpr Cpu_Features avx512bw = 1u << 11;
inline constexpr Cpu_Features avx512vl = 1u << 12;
inline constexpr Cpu_Features avx512vbmi = 1u << 13;
inline constexpr Cpu_Features avx512bitalg = 1u << 14;
}  // namespace cpu_feature

// This CPU's features, asked of it at every call: defined once per target
// architecture (cpu_features_<architecture>.cpp), the only code that
// queries the CPU.
Cpu_Features cpu_features() noexcept;

// The x86-64 words the features are read from: CPUID leaf 1 (ECX, EDX),
// leaf 7 subleaf 0 (EBX, ECX) and leaf 0x80000001 (ECX), each zero when the
// CPU lacks the leaf, and the low word of XCR0 (XGETBV 0), zero when the
// operating system does not enable XGETBV (OSXSAVE clear).
struct X86_Cpu_Words {
    std::uint32_t leaf1_ecx = 0;
    std::uint32_t leaf1_edx = 0;
    std::uint32_t leaf7_ebx = 0;
    std::uint32_t leaf7_ecx = 0;
    std::uint32_t extended1_ecx = 0;
    std::uint32_t xcr0 = 0;
};

// The features those words give; a pure function, so that what each bit
// means can be tested on any machine.
Cpu_Features x86_cpu_features(const X86_Cpu_Words& words) noexcept;

}  // namespace tarnwick
