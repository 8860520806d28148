#pragma once

#include "vexa/option.h"

namespace tarnwick {

class Mask_Cache_Data;

// Where the renderer's five options live in one option table. The options
// belong to the table; the record only points at them.
struct Option_Set {
    VT_Option* magic_color_option = nullptr;  // "Magic Color", int, 245
    VT_Option* use_mask_option = nullptr;  // "Use Mask", bool, false
    VT_Option* mask_cache_option = nullptr;  // "Mask Cache", pointer, null, scope 1
    VT_Option* intercept_textures_option = nullptr;  // "Intercept Textures", bool, false
    VT_Option* as_opaque_option = nullptr;  // "As Opaque", bool, false

    // Defines the five options in `table` and points the record at them. A
    // "Mask Cache" the table already holds is kept as it is.
    void register_options(VT_Option_Table& table);
    // Sets `cache` (possibly null) as the value of "Mask Cache".
    void publish_mask_cache(Mask_Cache_Data* cache);
};

}  // namespace tarnwick
