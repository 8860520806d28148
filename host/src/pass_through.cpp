/*
 * Builds one forwarding function for each action index and hands them out by number. Each has the
 * exact signature of its action, so the arguments reach call_next() with their declared types.
 */
#include "pass_through.h"

#include <array>
#include <utility>

namespace vexa_detail {
namespace {

template <int Index, class Signature> struct Pass_Through;

// Matching the function pointer type yields the arguments that follow the renderer.
template <int Index, class... Arguments> struct Pass_Through<Index, void (*)(const VT_Renderer_Data*, Arguments...)> {
    static void call(const VT_Renderer_Data* renderer, Arguments... arguments) {
        call_next<Index>(renderer, arguments...);
    }
};

template <int... Index>
constexpr std::array<VT_Action_Function, sizeof...(Index)> pass_through_table(std::integer_sequence<int, Index...>) {
    return {vt_action(&Pass_Through<Index, VT_Action_Type<Index>>::call)...};
}

}  // namespace

// Null for an index outside the table.
VT_Action_Function pass_through_action(int index) noexcept {
    static const auto table = pass_through_table(std::make_integer_sequence<int, VT_Action::Count>{});
    return index >= 0 && index < VT_Action::Count ? table[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace vexa_detail
