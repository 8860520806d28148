#include "vexa_draw/build_report.h"

#include <cstdlib>
#include <sstream>

#include "vexa_draw/json_place.h"

namespace vexa_draw {

Build_Report parse_build_report(const std::string& text) {
    Build_Report build;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = word.substr(0, equals);
        const std::string value = word.substr(equals + 1);
        if (key == "version")
            build.version = value;
        else if (key == "instruction_set")
            build.instruction_set = value;
        else if (key == "setting")
            build.setting_unknown = value == "unknown";
        else if (key == "threads")
            build.threads = value;
    }
    return build;
}

std::string unknown_setting_line(const Build_Report& build) {
    const char* setting = std::getenv("TARNWICK_ISA");
    return "TARNWICK_ISA=" + quoted_for_message(setting ? setting : "") +
           " names no instruction-set level (scalar, sse2, sse41, avx2 or neon), so it caps nothing; the renderer "
           "chose " +
           (build.instruction_set.empty() ? std::string("a level it did not name") : build.instruction_set);
}

}  // namespace vexa_draw
