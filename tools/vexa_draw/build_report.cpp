/*
 * Splits the module's one-line build text into fields and words the warning for settings it did
 * not recognise. The parse fills the unknown flags and the values in use; the warning reads those,
 * but takes the rejected settings themselves from this process's environment at the time of the
 * call.
 */
#include "vexa_draw/build_report.h"

#include <cstdlib>
#include <sstream>

#include "vexa_draw/json_place.h"

namespace vexa_draw {
namespace {

std::string quoted_variable(const char* name) {
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, which is shown here like an empty one.
    return std::string(name) + "=" + quoted_for_message(value ? value : "");
}

}  // namespace

Build_Report parse_build_report(const std::string& text) {
    Build_Report build;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        // Only the first '=' splits, so a value may hold more of them. Words without one and
        // unlisted keys are skipped, and a repeated key keeps its last value.
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = word.substr(0, equals);
        const std::string value = word.substr(equals + 1);
        if (key == "version")
            build.version = value;
        else if (key == "instruction_set")
            build.instruction_set = value;
        else if (key == "setting")
            build.instruction_set_unknown = value == "unknown";
        else if (key == "threads")
            build.threads = value;
        else if (key == "thread_setting")
            build.threads_unknown = value == "unknown";
    }
    build.setting_unknown = build.instruction_set_unknown || build.threads_unknown;
    return build;
}

std::string unknown_setting_line(const Build_Report& build) {
    std::string line;
    if (build.instruction_set_unknown)
        line = quoted_variable("TARNWICK_ISA") +
               " names no instruction-set level (scalar, sse2, sse41, avx2, avx512 or neon), so it caps nothing; the "
               "renderer chose " +
               (build.instruction_set.empty() ? std::string("a level it did not name") : build.instruction_set);
    if (build.threads_unknown) {
        // The separator is needed only when both settings are unknown.
        if (!line.empty()) line += "; ";
        line += quoted_variable("TARNWICK_THREADS") +
                " is not a thread setting (a number from 1 to 64, cores or cores:M), so the renderer keeps its "
                "default of " +
                (build.threads.empty() ? std::string("threads") : build.threads + " threads");
    }
    return line;
}

}  // namespace vexa_draw
