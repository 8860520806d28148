#include "white_box/reported_levels.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

namespace tarnwick_test {
namespace {

// The flags of the first processor listed, or none.
std::optional<std::set<std::string>> cpu_flags() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) != 0) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream words(line.substr(colon + 1));
        std::set<std::string> flags;
        for (std::string flag; words >> flag;) flags.insert(flag);
        return flags;
    }
    return std::nullopt;
}

// The flags /proc/cpuinfo lists for what each level's files are built for;
// none for a level of another architecture (never among them), which is
// told apart from a level this table lacks.
std::optional<std::vector<std::string>> flags_needed(std::string_view level) {
    if (level == "scalar") return std::vector<std::string>{};
    if (level == "sse2") return std::vector<std::string>{"sse2"};
    if (level == "sse41") return std::vector<std::string>{"sse2", "ssse3", "sse4_1", "popcnt"};
    // LZCNT appears as "abm" on Intel and AMD processors alike.
    if (level == "avx2")
        return std::vector<std::string>{"sse2", "ssse3", "sse4_1", "popcnt", "avx", "avx2", "bmi1", "bmi2", "abm"};
    if (level == "avx512")
        return std::vector<std::string>{"sse2",     "ssse3",    "sse4_1",     "popcnt",       "avx",  "avx2",
                                        "bmi1",     "bmi2",     "abm",        "fma",          "f16c", "avx512f",
                                        "avx512bw", "avx512vl", "avx512vbmi", "avx512_bitalg"};
    if (level == "neon") return std::vector<std::string>{"?"};  // never among the flags of an x86-64 processor
    return std::nullopt;
}

}  // namespace

std::optional<bool> system_reports(tarnwick::Instruction_Set level) {
    const std::string_view name = tarnwick::instruction_set_name(level);
#if defined(__aarch64__)
    // Advanced SIMD is part of the aarch64 baseline; x86 levels never run here.
    return name == "scalar" || name == "neon";
#elif !defined(__x86_64__)
    return name == "scalar";
#endif
    static const std::optional<std::set<std::string>> flags = cpu_flags();
    const std::optional<std::vector<std::string>> needed = flags_needed(name);
    if (!flags || !needed) return std::nullopt;
    for (const std::string& flag : *needed)
        if (!flags->count(flag)) return false;
    return true;
}

std::string missing_level_fault(tarnwick::Instruction_Set level) {
    if (tarnwick::pixel_loops_for(level)) return "";
    const std::optional<bool> reported = system_reports(level);
    if (!reported)
        return std::string("whether this CPU has ") + tarnwick::instruction_set_name(level) +
               " cannot be told (unreadable /proc/cpuinfo, or no flags for the level in reported_levels.cpp)";
    if (!*reported) return "";
    return std::string("the operating system reports ") + tarnwick::instruction_set_name(level) +
           " for this CPU, but the module does not offer it";
}

std::vector<tarnwick::Instruction_Set> target_simd_instruction_sets() {
    std::vector<tarnwick::Instruction_Set> levels = tarnwick::built_instruction_sets();
    levels.erase(levels.begin());
    return levels;
}

}  // namespace tarnwick_test
