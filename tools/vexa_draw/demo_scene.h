#pragma once

#include <string_view>

namespace vexa_draw {

// The built-in scene: scenes/demo.json, embedded when the program is built.
std::string_view demo_scene_text() noexcept;

}  // namespace vexa_draw
