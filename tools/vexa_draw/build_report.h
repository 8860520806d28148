#pragma once

#include <string>

namespace vexa_draw {

// What the module says of its build through its "Tarnwick Build" option:
// "version=V instruction_set=L setting=S threads=T". Fields it does not give are empty.
struct Build_Report {
    std::string version;
    std::string instruction_set;  // the level the renderer's pixel loops run at
    bool setting_unknown = false;  // TARNWICK_ISA names no level the module knows
    std::string threads;  // the threads the renderer may draw one large image on
};

Build_Report parse_build_report(const std::string& text);

// The warning for a TARNWICK_ISA that names no level, with its value.
std::string unknown_setting_line(const Build_Report& build);

}  // namespace vexa_draw
