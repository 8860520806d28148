#pragma once

#include "vexa/option.h"

namespace tarnwick {

// A host that wants to know which build it loaded defines a pointer option
// "Tarnwick Build" in the renderer's `options` table; establish then sets it
// to a constant text, "version=V instruction_set=L setting=S": the module's
// version, the instruction-set level its pixel loops run at, and whether
// TARNWICK_ISA named a level ("known", also when unset) or not ("unknown",
// which caps nothing). A table without the option is left alone.
void publish_build_report(VT_Option_Table& options) noexcept;

}  // namespace tarnwick
