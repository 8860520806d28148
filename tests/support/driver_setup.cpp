/*
 * Builds drivers with a chosen palette and options. make_driver() first adds an empty "Palette"
 * option, then has set_driver_palette() fill it, and sets the color system last. Both set_option()
 * overloads go through one template that finds the option by name or adds it.
 */
#include "support/driver_setup.h"

namespace tarnwick_test {
namespace {

template <class Value> void set_value(VT_Option_Table& table, std::u16string_view name, Value value) {
    VT_Option* option = table.find(name);
    // An absent option is added first, so both paths end in the same set().
    if (!option) option = table.add(VT_Option(VT_String(name), VT_Option_Enum::Renderer, value));
    option->set(VT_Option_Value(value));
}

}  // namespace

Palette_Colors grey_ramp() {
    Palette_Colors colors{};
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        colors[static_cast<std::size_t>(i)] = VT_RGB32{v, v, v, 255};
    }
    return colors;
}

VT_Counted_Pointer<VT_Driver_Data> make_driver(const Palette_Colors& colors, std::optional<std::int32_t> color_system) {
    VT_Counted_Pointer<VT_Driver_Data> driver(new VT_Driver_Data);
    // Must come before set_driver_palette(), which looks this option up but does not add it.
    driver->options.add(VT_Option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr)));
    set_driver_palette(*driver, colors);
    // Tests for presence, not for the number, so a given 0 is still set.
    if (color_system) set_option(driver->options, u"Color System", *color_system);
    return driver;
}

void set_driver_palette(VT_Driver_Data& driver, const Palette_Colors& colors) {
    auto* palette = new VT_Palette_Data;
    for (std::size_t i = 0; i < 256; ++i) palette->entries[i].color = colors[i];
    driver.options.find(u"Palette")->set(VT_Option_Value(palette));
}

void set_option(VT_Option_Table& table, std::u16string_view name, bool value) { set_value(table, name, value); }

void set_option(VT_Option_Table& table, std::u16string_view name, std::int32_t value) { set_value(table, name, value); }

}  // namespace tarnwick_test
