#pragma once

#include <string>

namespace vexa_draw {

// What the module says of its build through its "Tarnwick Build" option:
// "version=V instruction_set=L setting=S threads=T thread_setting=S". Fields
// it does not give are empty.
struct Build_Report {
    std::string version;
    std::string instruction_set;  // the level the renderer's pixel loops run at
    bool instruction_set_unknown = false;  // TARNWICK_ISA names no level the module knows
    bool threads_unknown = false;  // TARNWICK_THREADS is none of the module's forms
    bool setting_unknown = false;  // either of the two
    std::string threads;  // the threads the renderer may draw one large image on
};

Build_Report parse_build_report(const std::string& text);

// The warning for settings the module does not know, with their values: one
// line, naming TARNWICK_ISA, TARNWICK_THREADS or both.
std::string unknown_setting_line(const Build_Report& build);

}  // namespace vexa_draw
