#include "white_box/reported_levels.h"

#include <fstream>
#include <set>
#include <sstream>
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

std::vector<std::string> flags_needed(tarnwick::Instruction_Set level) {
    switch (level) {
    case tarnwick::Instruction_Set::scalar: return {};
    case tarnwick::Instruction_Set::sse2: return {"sse2"};
    case tarnwick::Instruction_Set::sse41: return {"sse2", "ssse3", "sse4_1", "popcnt"};
    // LZCNT appears as "abm" on Intel and AMD processors alike.
    case tarnwick::Instruction_Set::avx2:
        return {"sse2", "ssse3", "sse4_1", "popcnt", "avx", "avx2", "bmi1", "bmi2", "abm"};
    case tarnwick::Instruction_Set::neon: return {"?"};  // never among the flags of an x86-64 processor
    }
    return {"?"};
}

}  // namespace

std::optional<bool> system_reports(tarnwick::Instruction_Set level) {
#if defined(__aarch64__)
    // Advanced SIMD is part of the aarch64 baseline; x86 levels never run here.
    return level == tarnwick::Instruction_Set::scalar || level == tarnwick::Instruction_Set::neon;
#elif !defined(__x86_64__)
    return level == tarnwick::Instruction_Set::scalar;
#endif
    static const std::optional<std::set<std::string>> flags = cpu_flags();
    if (!flags) return std::nullopt;
    for (const std::string& flag : flags_needed(level))
        if (!flags->count(flag)) return false;
    return true;
}

std::string missing_level_fault(tarnwick::Instruction_Set level) {
    if (tarnwick::pixel_loops_for(level)) return "";
    const std::optional<bool> reported = system_reports(level);
    if (!reported) return "the CPU flags in /proc/cpuinfo cannot be read, so a missing level cannot be told apart";
    if (!*reported) return "";
    return std::string("the operating system reports ") + tarnwick::instruction_set_name(level) +
           " for this CPU, but the module does not offer it";
}

std::vector<tarnwick::Instruction_Set> target_instruction_sets() {
    using tarnwick::Instruction_Set;
#if defined(__x86_64__)
    return {Instruction_Set::scalar, Instruction_Set::sse2, Instruction_Set::sse41, Instruction_Set::avx2};
#elif defined(__aarch64__)
    return {Instruction_Set::scalar, Instruction_Set::neon};
#else
    return {Instruction_Set::scalar};
#endif
}

std::vector<tarnwick::Instruction_Set> target_simd_instruction_sets() {
    std::vector<tarnwick::Instruction_Set> levels = target_instruction_sets();
    levels.erase(levels.begin());
    return levels;
}

}  // namespace tarnwick_test
