#include "module/option_set.h"

#include "mask/mask_cache.h"

namespace tarnwick {

void Option_Set::register_options(VT_Option_Table& table) {
    magic_color_option = table.add(VT_Option(u"Magic Color", VT_Option_Enum::Renderer, std::int32_t{245}));
    use_mask_option = table.add(VT_Option(u"Use Mask", VT_Option_Enum::Renderer, false));
    intercept_textures_option = table.add(VT_Option(u"Intercept Textures", VT_Option_Enum::Renderer, false));
    as_opaque_option = table.add(VT_Option(u"As Opaque", VT_Option_Enum::Renderer, false));
    // A cache published by a renderer this one was built from is kept, so
    // renderers of one chain share it.
    mask_cache_option = table.find(u"Mask Cache");
    if (!mask_cache_option)
        mask_cache_option = table.add(VT_Option(u"Mask Cache", VT_Option_Enum::Chain, static_cast<void*>(nullptr)));
}

void Option_Set::publish_mask_cache(Mask_Cache_Data* cache) { mask_cache_option->set(VT_Option_Value(cache)); }

}  // namespace tarnwick
