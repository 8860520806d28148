/*
 * Writes a one-line description of the build and its settings into a caller's buffer and points a
 * host's option at it, provided the host defined that option as a pointer.
 */
#include "module/build_report.h"

#include <cstdio>
#include <cstdlib>

#include "module/thread_setting.h"
#include "raster/instruction_sets.h"

namespace tarnwick {

// The longest report, with the longest level name, fits.
static_assert(sizeof("version=" TARNWICK_VERSION
                     " instruction_set=scalar setting=unknown threads=64 thread_setting=unknown") <= 96);

void publish_build_report(VT_Option_Table& options, int threads, char (&text)[96]) noexcept {
    VT_Option* option = options.find(u"Tarnwick Build");
    // An option of another kind keeps its value, and `text` is then left unwritten.
    if (!option || option->kind() != VT_Option_Kind::Pointer) return;
    const auto known = [](bool setting_known) { return setting_known ? "known" : "unknown"; };
    std::snprintf(text, sizeof text, "version=%s instruction_set=%s setting=%s threads=%d thread_setting=%s",
                  TARNWICK_VERSION, instruction_set_name(selected_instruction_set()),
                  known(instruction_set_setting_known(std::getenv("TARNWICK_ISA"))), threads,
                  known(thread_setting().known));
    // The option receives only the address, so `text` must stay alive for as long as the option
    // may be read.
    option->set(VT_Option_Value(static_cast<void*>(text)));
}

}  // namespace tarnwick
