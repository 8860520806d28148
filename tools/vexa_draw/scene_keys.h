#pragma once

#include <array>
#include <string_view>

namespace vexa_draw {

// Every key the scene reader takes, in the order its messages list them,
// with the place of each in its list.

// The keys of the scene object.
enum Scene_Key {
    window_key,
    color_system_key,
    palette_key,
    color_buffer_key,
    clear_key,
    options_key,
    clips_key,
    draws_key
};
inline constexpr std::array<std::string_view, 8> scene_keys{"window", "color_system", "palette", "color_buffer",
                                                            "clear",  "options",      "clips",   "draws"};

// The renderer options of "options" and "establish".
enum Option_Key { magic_color_key, use_mask_key, intercept_textures_key, as_opaque_key, zolt_magic_color_key };
inline constexpr std::array<std::string_view, 5> option_keys{"Magic Color", "Use Mask", "Intercept Textures",
                                                             "As Opaque", "ZOLT Magic color"};

// The keys of a draw.
enum Draw_Key { index8_key, rgb32_key, establish_key, at_key, highlight_mode_key, clip_key, png_key, png_index8_key };
inline constexpr std::array<std::string_view, 8> draw_keys{"index8",         "rgb32", "establish", "at",
                                                           "highlight_mode", "clip",  "png",       "png_index8"};

}  // namespace vexa_draw
