#pragma once

#include "vexa/option.h"

namespace tarnwick {

// A host that wants to know which build it loaded defines a pointer option
// "Tarnwick Build" in the renderer's `options` table; establish then writes
// "version=V instruction_set=L setting=S threads=T thread_setting=S" into
// `text` and points the option at it: the module's version, the
// instruction-set level its pixel loops run at, whether TARNWICK_ISA named a
// level ("known", also when unset) or not ("unknown", which caps nothing),
// the threads the renderer may draw one large image on, and whether
// TARNWICK_THREADS was one of its forms ("known", also when unset) or not
// ("unknown": the default count applies). A table without the option is
// left alone.
void publish_build_report(VT_Option_Table& options, int threads, char (&text)[96]) noexcept;

}  // namespace tarnwick
