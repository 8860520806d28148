#include "mask/mask_cache_user.h"
#include "module/build_report.h"
#include "module/image_handlers.h"
#include "module/renderer.h"

namespace tarnwick {
namespace {

bool current_bool(const VT_Option* option) { return option->value().as_bool(); }

// The cache "Mask Cache" names, if this loaded module made it. A value that
// is not a mask cache (another party's option of the same name, say) is no
// cache to adopt, nor is a cache of another loaded copy of the module file,
// which runs that copy's code.
Mask_Cache_Data* cache_to_adopt(const VT_Option* option) {
    const VT_Option_Value& value = option->value();
    const VT_Counted* held = value.data() ? value.data()->held.get() : nullptr;
    return held && made_by_this_module(*held) ? value.as_counted<Mask_Cache_Data>() : nullptr;
}

}  // namespace

int CTarnwick::establish() {
    // 0. The build, for a host that asked by defining "Tarnwick Build".
    tarnwick::publish_build_report(options, band_threads, build_report);

    // 1. An indexed driver gets its highlight palette now. A driver without
    //    "Color System" builds none here; the Index8 handlers build it on
    //    first use.
    const VT_Option_Value color_system = find_driver_option(u"Color System");
    if (!color_system.empty() && color_system.as_int() == 0) build_highlight_palette();

    // 2. The colour buffer the next renderer publishes, if any. Its value
    //    handle is held until establish returns. Only an image counts: a
    //    value of any other kind or type would have the writers store
    //    wherever its bytes point, so it means no buffer.
    VT_Option_Value buffer_value;
    if (const VT_Option_Table* output = output_current_options()) {
        if (const VT_Option* option = output->find(u"Color Buffer")) buffer_value = option->value();
    }
    VT_Image* const buffer = buffer_value.as_counted<VT_Image>();

    // 3. The standard image functions, always.
    set_action(VT_Action::Draw_2D_Image, vt_action(&VX_Standard_Draw_2D_Image), 0);
    set_action(VT_Action::Draw_2DI_Image, vt_action(&VX_Standard_Draw_2DI_Image), 0);
    set_action(VT_Action::Draw_DC_Image, vt_action(&VX_Standard_Draw_DC_Image), 0);
    set_action(VT_Action::Draw_DCI_Image, vt_action(&VX_Standard_Draw_DCI_Image), 0);
    set_action(VT_Action::Draw_DC_Index8_Image, vt_action(&VX_Standard_Draw_DC_Index8_Image), 0);
    set_action(VT_Action::Draw_DC_RGB32_Image, vt_action(&VX_Standard_Draw_DC_RGB32_Image), 0);

    // 4. Textures, only when asked; otherwise the slots keep what they hold.
    if (current_bool(current_option_set.intercept_textures_option)) {
        set_action(VT_Action::Draw_2D_Textured_Polytriangle, vt_action(&VX_Standard_Draw_2D_Textured_Polytriangle), 0);
        set_action(VT_Action::Draw_2DI_Textured_Polytriangle, vt_action(&VX_Standard_Draw_2DI_Textured_Polytriangle),
                   0);
        set_action(VT_Action::Draw_DC_Textured_Polytriangle, vt_action(&VX_Standard_Draw_DC_Textured_Polytriangle), 0);
        set_action(VT_Action::Draw_DCI_Textured_Polytriangle, vt_action(&VX_Standard_Draw_DCI_Textured_Polytriangle),
                   0);
    }

    // 5. The handlers for the output's colour system.
    if (current_renderer_options.color_system().kind != 0) {
        set_action(VT_Action::Draw_DCI_Index8_Image, vt_action(&Draw_DCI_Index8_To_Next), 0);
        if (buffer) {
            color_buffer.assign(buffer);
            set_action(VT_Action::Draw_DCI_RGB32_Image, vt_action(&Draw_DCI_RGB32_To_Buffer), 0);
        } else {
            set_action(VT_Action::Draw_DCI_RGB32_Image, vt_action(&Draw_DCI_RGB32_To_Next), 0);
        }
    } else {
        // Stored before the range check: a rejected value stays in magic_color.
        magic_color = current_option_set.magic_color_option->value().as_int();
        if (magic_color < 0 || magic_color > 255) return 0;
        set_action(VT_Action::Draw_DCI_RGB32_Image, vt_action(&VX_Standard_Draw_DCI_RGB32_Image), 0);
        if (buffer) {
            color_buffer.assign(buffer);
            set_action(VT_Action::Draw_DCI_Index8_Image, vt_action(&Draw_DCI_Index8_To_Buffer), 0);
        } else {
            set_action(VT_Action::Draw_DCI_Index8_Image, vt_action(&Draw_DCI_Index8_To_Next), 0);
        }
    }

    // 6. The window size, which every clip mask is sized by.
    const VT_Int_XY window = current_renderer_options.window_size();
    window_width = window.x;
    window_height = window.y;

    // 7. The mask cache: adopted from "Mask Cache", or made and published;
    //    emptied either way, so no mask outlives an establish.
    if (current_bool(current_option_set.use_mask_option)) {
        if (Mask_Cache_Data* const shared = cache_to_adopt(current_option_set.mask_cache_option)) {
            mask_cache.assign(shared);
        } else {
            mask_cache.assign(new Mask_Cache_Data);
            option_set.publish_mask_cache(mask_cache.get());
            update_current_options();
        }
        if (mask_cache) {
            const Mask_Cache_User cache_user(mask_cache.get());
            mask_cache->clear();
        }
        mask_cache_missing = !mask_cache;
    } else {
        mask_cache.reset();
        mask_cache_missing = false;
    }
    return 0;
}

}  // namespace tarnwick
