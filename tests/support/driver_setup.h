#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vexa/vexa.h"

namespace tarnwick_test {

using Palette_Colors = std::array<VT_RGB32, 256>;

// Entry i is the grey (i, i, i) with alpha 255: the complement of entry i is
// exactly entry 255 - i.
Palette_Colors grey_ramp();

// A driver whose "Palette" holds a palette of `colors` and, when given, whose
// "Color System" holds that integer.
VT_Counted_Pointer<VT_Driver_Data> make_driver(const Palette_Colors& colors, std::optional<std::int32_t> color_system);
// Gives the driver's "Palette" a new palette of `colors`.
void set_driver_palette(VT_Driver_Data& driver, const Palette_Colors& colors);

// Sets the named option of `table`, adding it with scope 0 when it is absent.
void set_option(VT_Option_Table& table, std::u16string_view name, bool value);
void set_option(VT_Option_Table& table, std::u16string_view name, std::int32_t value);

}  // namespace tarnwick_test
