#include "module/build_report.h"

#include <cstdlib>

#include "raster/pixel_loops.h"

namespace tarnwick {
namespace {

// Constant texts, so that no renderer ever writes shared storage; one row a
// level, in Instruction_Set order.
constexpr const char* reports[4][2] = {
    {"version=" TARNWICK_VERSION " instruction_set=scalar setting=known",
     "version=" TARNWICK_VERSION " instruction_set=scalar setting=unknown"},
    {"version=" TARNWICK_VERSION " instruction_set=sse2 setting=known",
     "version=" TARNWICK_VERSION " instruction_set=sse2 setting=unknown"},
    {"version=" TARNWICK_VERSION " instruction_set=sse41 setting=known",
     "version=" TARNWICK_VERSION " instruction_set=sse41 setting=unknown"},
    {"version=" TARNWICK_VERSION " instruction_set=avx2 setting=known",
     "version=" TARNWICK_VERSION " instruction_set=avx2 setting=unknown"},
};

}  // namespace

void publish_build_report(VT_Option_Table& options) noexcept {
    VT_Option* option = options.find(u"Tarnwick Build");
    if (!option || option->kind() != VT_Option_Kind::Pointer) return;
    const int level = static_cast<int>(selected_instruction_set());
    const bool known = instruction_set_setting_known(std::getenv("TARNWICK_ISA"));
    option->set(VT_Option_Value(const_cast<char*>(reports[level][known ? 0 : 1])));
}

}  // namespace tarnwick
