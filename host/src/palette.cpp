/*
 * Copies a palette's 256 entries into a new object, or answers null without storage.
 */
#include "vexa/color.h"

VT_Palette_Data::VT_Palette_Data() noexcept : entries{} {}

VT_Counted* VT_Palette_Data::clone() const {
    auto* copy = new VT_Palette_Data;
    if (copy) {
        for (int i = 0; i < 256; ++i) copy->entries[i] = entries[i];
    }
    return copy;
}
