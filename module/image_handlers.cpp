/*
 * Entry points for DCI images: each recovers the CTarnwick from the slot's renderer, packs the
 * arguments into a Host_Image and calls write_image for the colour buffer or forward_image for the
 * next renderer. The Index8 handlers first make sure the highlight palette has been built. Only
 * Draw_DCI_Index8_To_Next may skip that route and hand the image on as received.
 */
#include "module/image_handlers.h"

#include "module/next_renderer.h"
#include "module/renderer.h"

namespace tarnwick {
namespace {

// The handlers are installed by a CTarnwick for itself, so the slot's
// renderer is always one; they change only its highlight palette.
CTarnwick& renderer_of(const VT_Renderer_Data* renderer) {
    // The downcast is unchecked, so these handlers must not be installed for any other renderer
    // type.
    return const_cast<CTarnwick&>(static_cast<const CTarnwick&>(*renderer));
}

bool highlighted(const VT_Rendition* rendition) { return rendition->highlight_mode != 64; }

}  // namespace

void Draw_DCI_Index8_To_Next(const VT_Renderer_Data* renderer, const VT_Rendition* rendition, const VT_DCI_Point* start,
                             const VT_DCI_Point* end, std::int32_t row_step, const std::uint8_t* pixels) {
    CTarnwick& self = renderer_of(renderer);
    // Establish may have built the palette already. The build sets the flag even when the driver
    // has no palette, so the lookup is not repeated for each image.
    if (!self.highlight_palette_ready) self.build_highlight_palette();
    if (!next_slot(self, VT_Action::Draw_DCI_Index8_Image)) return;  // nowhere to draw
    // Looked up on every image, so a change takes effect with the next one;
    // a missing option means true.
    const VT_Option* zolt = self.options.find(u"ZOLT Magic color");
    const bool magic_transparent = zolt ? zolt->value().as_bool() : true;
    // A highlighted image takes this path whatever the option says; a plain one does so only while
    // the option is true or missing.
    if (highlighted(rendition) || magic_transparent) {
        self.forward_image(*rendition, Host_Image<std::uint8_t>{*start, *end, row_step, pixels},
                           highlighted(rendition));
    } else {
        // Reached only by a plain image with the option false: it goes on in one call with its
        // original pointers.
        pass_on(self, rendition, start, end, row_step, pixels);
    }
}

void Draw_DCI_Index8_To_Buffer(const VT_Renderer_Data* renderer, const VT_Rendition* rendition,
                               const VT_DCI_Point* start, const VT_DCI_Point* end, std::int32_t row_step,
                               const std::uint8_t* pixels) {
    CTarnwick& self = renderer_of(renderer);
    if (!self.highlight_palette_ready) self.build_highlight_palette();
    self.write_image(*rendition, Host_Image<std::uint8_t>{*start, *end, row_step, pixels}, highlighted(rendition));
}

void Draw_DCI_RGB32_To_Next(const VT_Renderer_Data* renderer, const VT_Rendition* rendition, const VT_DCI_Point* start,
                            const VT_DCI_Point* end, std::int32_t row_step, const VT_RGB32* pixels, std::int32_t,
                            const VT_Packing*) {
    // The last two parameters are dropped here, since Host_Image carries only the corners, row
    // step and pixels.
    renderer_of(renderer).forward_image(*rendition, Host_Image<VT_RGB32>{*start, *end, row_step, pixels},
                                        highlighted(rendition));
}

void Draw_DCI_RGB32_To_Buffer(const VT_Renderer_Data* renderer, const VT_Rendition* rendition,
                              const VT_DCI_Point* start, const VT_DCI_Point* end, std::int32_t row_step,
                              const VT_RGB32* pixels, std::int32_t, const VT_Packing*) {
    CTarnwick& self = renderer_of(renderer);
    self.write_image(*rendition, Host_Image<VT_RGB32>{*start, *end, row_step, pixels}, highlighted(rendition));
}

}  // namespace tarnwick
