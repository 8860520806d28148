#include "module/build_report.h"

#include <cstdio>
#include <cstdlib>

#include "raster/instruction_sets.h"

namespace tarnwick {
void publish_build_report(VT_Option_Table& options, int threads, char (&text)[96]) noexcept {
    VT_Option* option = options.find(u"Tarnwick Build");
    if (!option || option->kind() != VT_Option_Kind::Pointer) return;
    const bool known = instruction_set_setting_known(std::getenv("TARNWICK_ISA"));
    std::snprintf(text, sizeof text, "version=%s instruction_set=%s setting=%s threads=%d", TARNWICK_VERSION,
                  instruction_set_name(selected_instruction_set()), known ? "known" : "unknown", threads);
    option->set(VT_Option_Value(static_cast<void*>(text)));
}

}  // namespace tarnwick
