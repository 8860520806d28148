// What the x86-64 CPUID and XGETBV words give as features, from a table of
// words with the bit positions of the processor manuals written out here.
#include <gtest/gtest.h>

#include "raster/cpu_features.h"

namespace tarnwick {
namespace {

#if defined(__x86_64__)

constexpr std::uint32_t bit(int n) { return std::uint32_t{1} << n; }

// Leaf 1 EDX: SSE2 26. Leaf 1 ECX: SSSE3 9, FMA 12, SSE4.1 19, POPCNT 23,
// OSXSAVE 27, AVX 28, F16C 29. Leaf 7 EBX: BMI1 3, AVX2 5, BMI2 8, AVX-512F
// 16, AVX-512BW 30, AVX-512VL 31. Leaf 7 ECX: AVX-512VBMI 1, AVX-512BITALG
// 12. Leaf 0x80000001 ECX: LZCNT 5. XCR0: SSE state 1, AVX state 2, opmask
// state 5, upper halves of ZMM0-15 6, ZMM16-31 7.
constexpr X86_Cpu_Words every_feature{bit(9) | bit(12) | bit(19) | bit(23) | bit(27) | bit(28) | bit(29),
                                      bit(26),
                                      bit(3) | bit(5) | bit(8) | bit(16) | bit(30) | bit(31),
                                      bit(1) | bit(12),
                                      bit(5),
                                      0xE7};

TEST(X86CpuFeatures, EachWordBitGivesItsFeature) {
    using namespace cpu_feature;
    const Cpu_Features avx512 = avx512f | avx512bw | avx512vl | avx512vbmi | avx512bitalg;
    const Cpu_Features all = sse2 | ssse3 | sse41 | popcnt | avx2 | bmi1 | bmi2 | lzcnt | fma | f16c | avx512;
    const auto without = [](X86_Cpu_Words words, std::uint32_t X86_Cpu_Words::*word, std::uint32_t bits) {
        words.*word &= ~bits;
        return words;
    };
    const struct {
        const char* name;
        X86_Cpu_Words words;
        Cpu_Features expected;
    } cases[] = {
        {"nothing", {}, 0},
        {"every feature", every_feature, all},
        {"no SSE2", without(every_feature, &X86_Cpu_Words::leaf1_edx, bit(26)), all & ~sse2},
        {"no SSSE3", without(every_feature, &X86_Cpu_Words::leaf1_ecx, bit(9)), all & ~ssse3},
        {"no SSE4.1", without(every_feature, &X86_Cpu_Words::leaf1_ecx, bit(19)), all & ~sse41},
        {"no POPCNT", without(every_feature, &X86_Cpu_Words::leaf1_ecx, bit(23)), all & ~popcnt},
        {"no BMI1", without(every_feature, &X86_Cpu_Words::leaf7_ebx, bit(3)), all & ~bmi1},
        {"no BMI2", without(every_feature, &X86_Cpu_Words::leaf7_ebx, bit(8)), all & ~bmi2},
        {"no LZCNT", without(every_feature, &X86_Cpu_Words::extended1_ecx, bit(5)), all & ~lzcnt},
        // AVX2, FMA and F16C need the instructions and the operating
        // system's saving of the SSE and AVX state, which it announces with
        // OSXSAVE; AVX-512 also the opmask and ZMM state.
        {"no AVX2", without(every_feature, &X86_Cpu_Words::leaf7_ebx, bit(5)), all & ~avx2},
        {"no FMA", without(every_feature, &X86_Cpu_Words::leaf1_ecx, bit(12)), all & ~fma},
        {"no F16C", without(every_feature, &X86_Cpu_Words::leaf1_ecx, bit(29)), all & ~f16c},
        {"no AVX", without(every_feature, &X86_Cpu_Words::leaf1_ecx, bit(28)), all & ~(avx2 | fma | f16c)},
        {"no OSXSAVE", without(every_feature, &X86_Cpu_Words::leaf1_ecx, bit(27)), all & ~(avx2 | fma | f16c | avx512)},
        {"the AVX state not saved", without(every_feature, &X86_Cpu_Words::xcr0, bit(2)),
         all & ~(avx2 | fma | f16c | avx512)},
        {"the SSE state not saved", without(every_feature, &X86_Cpu_Words::xcr0, bit(1)),
         all & ~(avx2 | fma | f16c | avx512)},
        {"the opmask state not saved", without(every_feature, &X86_Cpu_Words::xcr0, bit(5)), all & ~avx512},
        {"the upper halves of ZMM0-15 not saved", without(every_feature, &X86_Cpu_Words::xcr0, bit(6)), all & ~avx512},
        {"ZMM16-31 not saved", without(every_feature, &X86_Cpu_Words::xcr0, bit(7)), all & ~avx512},
        // Without the foundation no extension of it counts.
        {"no AVX-512F", without(every_feature, &X86_Cpu_Words::leaf7_ebx, bit(16)), all & ~avx512},
        {"no AVX-512BW", without(every_feature, &X86_Cpu_Words::leaf7_ebx, bit(30)), all & ~avx512bw},
        {"no AVX-512VL", without(every_feature, &X86_Cpu_Words::leaf7_ebx, bit(31)), all & ~avx512vl},
        {"no AVX-512VBMI", without(every_feature, &X86_Cpu_Words::leaf7_ecx, bit(1)), all & ~avx512vbmi},
        {"no AVX-512BITALG", without(every_feature, &X86_Cpu_Words::leaf7_ecx, bit(12)), all & ~avx512bitalg},
    };
    for (const auto& c : cases) EXPECT_EQ(x86_cpu_features(c.words), c.expected) << c.name;
}

#endif

}  // namespace
}  // namespace tarnwick
