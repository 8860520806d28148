// How much of each kind of instruction this CPU retires per cycle, its clock,
// and what a mispredicted branch costs: the figures that turn the
// instruction counts of the row loops into the least time they can take
// (bench/README.md, "Why rows fall short"). Each probe repeats a step of
// independent instructions in short trials and keeps the fastest, so that
// a busy machine slows it as little as possible; run it pinned to one CPU
// (taskset). x86-64 only; the 512-bit probes run where the CPU has them.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr long Steps = 100000;  // one trial: Steps steps of 8 instructions
constexpr int Trials = 300;

template <class Body> double fastest_seconds(Body body, int trials = Trials) {
    double best = 1e9;
    for (int t = 0; t < trials; ++t) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) best = took.count();
    }
    return best;
}

// Eight adds in a chain per step: 8 * Steps cycles, as an add takes one.
void add_chain() {
    __asm__ volatile(
        "mov %[steps], %%r11\n\t.p2align 6\n2:\n\t"
        "add $1, %%rax\n\tadd $1, %%rax\n\tadd $1, %%rax\n\tadd $1, %%rax\n\t"
        "add $1, %%rax\n\tadd $1, %%rax\n\tadd $1, %%rax\n\tadd $1, %%rax\n\t"
        "dec %%r11\n\tjnz 2b" ::[steps] "i"(Steps)
        : "rax", "r11", "cc");
}

// Cycles per second and the probe's seconds per trial, the fastest of
// trials that alternate between the two: the clock of this CPU moves with
// the load of the others, and so both see the same clocks.
template <class Body> std::pair<double, double> clock_and_seconds(Body body, int trials = Trials) {
    double clock = 1e9, probe = 1e9;
    for (int t = 0; t < trials; ++t) {
        clock = std::min(clock, fastest_seconds(add_chain, 1));
        probe = std::min(probe, fastest_seconds(body, 1));
    }
    return {8.0 * Steps / clock, probe};
}

// Eight independent register-to-register instructions of one form: op
// applied to sources 8 and 9 into registers 0..7 of the given kind.
#define EIGHT(op, r)                                                                                              \
    op " %%" r "8, %%" r "9, %%" r "0\n\t" op " %%" r "8, %%" r "9, %%" r "1\n\t" op " %%" r "8, %%" r "9, %%" r  \
       "2\n\t" op " %%" r "8, %%" r "9, %%" r "3\n\t" op " %%" r "8, %%" r "9, %%" r "4\n\t" op " %%" r "8, %%" r \
       "9, %%" r "5\n\t" op " %%" r "8, %%" r "9, %%" r "6\n\t" op " %%" r "8, %%" r "9, %%" r "7\n\t"
#define EIGHT_NOPS "nop\n\tnop\n\tnop\n\tnop\n\tnop\n\tnop\n\tnop\n\tnop\n\t"
#define VECTOR_CLOBBERS "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7"
// The whole loop in assembly, its first instruction on a 64-byte boundary,
// so that the compiler adds nothing to a step.
#define LOOP(body) "mov %[steps], %%r11\n\t.p2align 6\n2:\n\t" body "\n\tdec %%r11\n\tjnz 2b"
#define PROBE(asm_text, ...) \
    [] { __asm__ volatile(LOOP(asm_text)::[steps] "i"(Steps), [base] "r"(buffer) : "r11", "memory", __VA_ARGS__); }

alignas(64) std::uint8_t buffer[512];  // what the load and store probes touch

struct Probe {
    const char* what;
    const char* feature;  // for __builtin_cpu_supports, or nullptr
    double per_step;  // instructions of the probed kind per step
    void (*run)();
};

const Probe probes[] = {
    {"nop, 8 a step (what the front end dispatches)", nullptr, 8, PROBE(EIGHT_NOPS, "cc")},
    {"nop, 32 a step (what it decodes of a long run)", nullptr, 32,
     PROBE(EIGHT_NOPS EIGHT_NOPS EIGHT_NOPS EIGHT_NOPS, "cc")},
    {"vpand ymm", "avx2", 8, PROBE(EIGHT("vpand", "ymm"), VECTOR_CLOBBERS)},
    {"vpcmpeqb ymm", "avx2", 8, PROBE(EIGHT("vpcmpeqb", "ymm"), VECTOR_CLOBBERS)},
    {"vpaddw ymm", "avx2", 8, PROBE(EIGHT("vpaddw", "ymm"), VECTOR_CLOBBERS)},
    {"vpshufb ymm", "avx2", 8, PROBE(EIGHT("vpshufb", "ymm"), VECTOR_CLOBBERS)},
    {"vpblendvb ymm", "avx2", 8,
     PROBE("vpblendvb %%ymm10, %%ymm8, %%ymm9, %%ymm0\n\tvpblendvb %%ymm10, %%ymm8, %%ymm9, %%ymm1\n\t"
           "vpblendvb %%ymm10, %%ymm8, %%ymm9, %%ymm2\n\tvpblendvb %%ymm10, %%ymm8, %%ymm9, %%ymm3\n\t"
           "vpblendvb %%ymm10, %%ymm8, %%ymm9, %%ymm4\n\tvpblendvb %%ymm10, %%ymm8, %%ymm9, %%ymm5\n\t"
           "vpblendvb %%ymm10, %%ymm8, %%ymm9, %%ymm6\n\tvpblendvb %%ymm10, %%ymm8, %%ymm9, %%ymm7",
           VECTOR_CLOBBERS)},
    {"vpshufb and vpblendvb, four each", "avx2", 8,
     PROBE("vpshufb %%ymm8, %%ymm9, %%ymm0\n\tvpblendvb %%ymm10, %%ymm8, %%ymm9, %%ymm1\n\t"
           "vpshufb %%ymm8, %%ymm9, %%ymm2\n\tvpblendvb %%ymm10, %%ymm8, %%ymm9, %%ymm3\n\t"
           "vpshufb %%ymm8, %%ymm9, %%ymm4\n\tvpblendvb %%ymm10, %%ymm8, %%ymm9, %%ymm5\n\t"
           "vpshufb %%ymm8, %%ymm9, %%ymm6\n\tvpblendvb %%ymm10, %%ymm8, %%ymm9, %%ymm7",
           VECTOR_CLOBBERS)},
    {"vpmulhuw ymm", "avx2", 8, PROBE(EIGHT("vpmulhuw", "ymm"), VECTOR_CLOBBERS)},
    {"vpmaddubsw ymm", "avx2", 8, PROBE(EIGHT("vpmaddubsw", "ymm"), VECTOR_CLOBBERS)},
    {"vpsllw ymm", "avx2", 8,
     PROBE("vpsllw $3, %%ymm8, %%ymm0\n\tvpsllw $3, %%ymm8, %%ymm1\n\tvpsllw $3, %%ymm8, %%ymm2\n\t"
           "vpsllw $3, %%ymm8, %%ymm3\n\tvpsllw $3, %%ymm8, %%ymm4\n\tvpsllw $3, %%ymm8, %%ymm5\n\t"
           "vpsllw $3, %%ymm8, %%ymm6\n\tvpsllw $3, %%ymm8, %%ymm7",
           VECTOR_CLOBBERS)},
    {"vpmovmskb ymm", "avx2", 8,
     PROBE("vpmovmskb %%ymm8, %%eax\n\tvpmovmskb %%ymm8, %%ecx\n\tvpmovmskb %%ymm8, %%edx\n\t"
           "vpmovmskb %%ymm8, %%esi\n\tvpmovmskb %%ymm8, %%edi\n\tvpmovmskb %%ymm8, %%r8d\n\t"
           "vpmovmskb %%ymm8, %%r9d\n\tvpmovmskb %%ymm8, %%r10d",
           "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10")},
    {"256-bit load", "avx2", 8,
     PROBE("vmovdqu (%[base]), %%ymm0\n\tvmovdqu 32(%[base]), %%ymm1\n\tvmovdqu 64(%[base]), %%ymm2\n\t"
           "vmovdqu 96(%[base]), %%ymm3\n\tvmovdqu 128(%[base]), %%ymm4\n\tvmovdqu 160(%[base]), %%ymm5\n\t"
           "vmovdqu 192(%[base]), %%ymm6\n\tvmovdqu 224(%[base]), %%ymm7",
           VECTOR_CLOBBERS)},
    {"256-bit store", "avx2", 8,
     PROBE("vmovdqu %%ymm8, (%[base])\n\tvmovdqu %%ymm8, 32(%[base])\n\tvmovdqu %%ymm8, 64(%[base])\n\t"
           "vmovdqu %%ymm8, 96(%[base])\n\tvmovdqu %%ymm8, 128(%[base])\n\tvmovdqu %%ymm8, 160(%[base])\n\t"
           "vmovdqu %%ymm8, 192(%[base])\n\tvmovdqu %%ymm8, 224(%[base])",
           VECTOR_CLOBBERS)},
    {"vpgatherdd ymm (8 dwords)", "avx2", 4,
     PROBE("vpxor %%ymm9, %%ymm9, %%ymm9\n\t"
           "vpcmpeqd %%ymm0, %%ymm0, %%ymm0\n\tvpgatherdd %%ymm0, (%[base], %%ymm9, 4), %%ymm1\n\t"
           "vpcmpeqd %%ymm0, %%ymm0, %%ymm0\n\tvpgatherdd %%ymm0, (%[base], %%ymm9, 4), %%ymm2\n\t"
           "vpcmpeqd %%ymm0, %%ymm0, %%ymm0\n\tvpgatherdd %%ymm0, (%[base], %%ymm9, 4), %%ymm3\n\t"
           "vpcmpeqd %%ymm0, %%ymm0, %%ymm0\n\tvpgatherdd %%ymm0, (%[base], %%ymm9, 4), %%ymm4",
           VECTOR_CLOBBERS, "xmm9")},
    {"vpaddw zmm", "avx512bw", 8, PROBE(EIGHT("vpaddw", "zmm"), VECTOR_CLOBBERS)},
    {"vpandq zmm", "avx512f", 8, PROBE(EIGHT("vpandq", "zmm"), VECTOR_CLOBBERS)},
    {"vpmulhuw zmm", "avx512bw", 8, PROBE(EIGHT("vpmulhuw", "zmm"), VECTOR_CLOBBERS)},
    {"vpshufb zmm", "avx512bw", 8, PROBE(EIGHT("vpshufb", "zmm"), VECTOR_CLOBBERS)},
    {"vpermi2b zmm (a 128-entry byte table)", "avx512vbmi", 4,
     PROBE("vmovdqa64 %%zmm20, %%zmm0\n\tvpermi2b %%zmm21, %%zmm22, %%zmm0\n\t"
           "vmovdqa64 %%zmm20, %%zmm1\n\tvpermi2b %%zmm21, %%zmm22, %%zmm1\n\t"
           "vmovdqa64 %%zmm20, %%zmm2\n\tvpermi2b %%zmm21, %%zmm22, %%zmm2\n\t"
           "vmovdqa64 %%zmm20, %%zmm3\n\tvpermi2b %%zmm21, %%zmm22, %%zmm3",
           "xmm0", "xmm1", "xmm2", "xmm3")},
};

bool supported(const char* feature) {
    if (feature == nullptr) return true;
    // __builtin_cpu_supports takes a string literal only.
    const std::string_view f(feature);
    if (f == "avx2") return __builtin_cpu_supports("avx2");
    if (f == "avx512f") return __builtin_cpu_supports("avx512f");
    if (f == "avx512bw") return __builtin_cpu_supports("avx512bw");
    if (f == "avx512vbmi") return __builtin_cpu_supports("avx512vbmi");
    return false;
}

// One conditional branch per byte of a large array, taken where the byte is
// set: all clear, it is always foreseen; at random, half the time not.
// Cycles per branch.
double branch_cycles(const std::vector<std::uint8_t>& taken) {
    const auto [hz, seconds] = clock_and_seconds(
        [&] {
            std::uint64_t sum = 0;
            for (const std::uint8_t t : taken) {
                __asm__ volatile("test %1, %1\n\tjz 1f\n\tadd $3, %0\n1:" : "+r"(sum) : "r"(std::uint32_t{t}));
            }
        },
        30);
    return seconds * hz / static_cast<double>(taken.size());
}

}  // namespace

int main() {
    // A second of work first, so that the clock has risen before anything is timed.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
         std::chrono::steady_clock::now() < until;)
        add_chain();
    std::printf("| instruction | per cycle |\n| --- | --- |\n");
    double lowest = 1e30, highest = 0;
    for (const Probe& p : probes) {
        if (!supported(p.feature)) {
            std::printf("| %s | not offered by this CPU |\n", p.what);
            continue;
        }
        const auto [hz, seconds] = clock_and_seconds(p.run);
        lowest = std::min(lowest, hz);
        highest = std::max(highest, hz);
        std::printf("| %s | %.2f |\n", p.what, p.per_step * Steps / (seconds * hz));
    }
    std::vector<std::uint8_t> taken(std::size_t{1} << 20, 0);
    const double foreseen = branch_cycles(taken);
    std::mt19937 random(1);
    for (std::uint8_t& t : taken) t = static_cast<std::uint8_t>(random() & 1);
    const double at_random = branch_cycles(taken);
    std::printf(
        "\nA branch: %.2f cycles foreseen, %.2f taken at random; about %.1f cycles a mispredict "
        "(half of the random ones)\nClock (a chain of dependent adds, timed beside each probe): %.2f to %.2f GHz\n",
        foreseen, at_random, 2 * (at_random - foreseen), lowest / 1e9, highest / 1e9);
}
