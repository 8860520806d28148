// What the renderer decides for each image the handlers give it, before
// raster/ draws: for a writer the colour buffer and the clip mask, for a
// forwarder where the runs go and whether "As Opaque" holds.
#include <type_traits>

#include "mask/mask_cache_user.h"
#include "mask/select_mask.h"
#include "module/next_renderer.h"
#include "module/renderer.h"
#include "module/renderer_bands.h"

namespace tarnwick {

template <class Pixel>
void CTarnwick::write_image(const VT_Rendition& rendition, const Host_Image<Pixel>& image, bool highlighted) {
    // Held for the whole call, so the buffer outlives the drawing.
    const VT_Shared_Image buffer = color_buffer;
    if (!buffer) return;
    Renderer_Bands bands(*this);
    Write_Request<Pixel> request;
    request.image = image;
    request.buffer = buffer.get();
    request.highlighted = highlighted;
    request.pattern_origin = image.start;
    request.magic = magic_color;
    request.palette = highlight_palette;
    request.bands = &bands;
    if (!rendition.clip_contours.data() || (!mask_cache && !mask_cache_missing)) {
        tarnwick::write_image(request);
        return;
    }
    // Without the cache "Use Mask" asked for, or without storage for the
    // contours' mask or its raster, a clipped image is not drawn: never
    // outside its clip. The chain records the loss.
    if (!mask_cache) {
        note_storage_loss();
        return;
    }
    // The cache is this thread's while its mask is selected and read.
    const Mask_Cache_User cache_user(mask_cache.get());
    const Frame_Buffer_Mask* mask = select_mask(*mask_cache, rendition.clip_contours, window_width, window_height);
    if (!mask || !mask->image) {
        note_storage_loss();
        return;
    }
    request.mask = mask->image.get();
    tarnwick::write_image(request);
}

template <class Pixel>
void CTarnwick::forward_image(const VT_Rendition& rendition, const Host_Image<Pixel>& image, bool highlighted) {
    Forward_Request<Pixel> request;
    if (!sink_to_next(*this, &rendition, request.sink)) return;
    request.image = image;
    request.highlighted = highlighted;
    request.magic = magic_color;
    request.palette = highlight_palette;
    // Read on every plain RGB32 image, so a change takes effect with the
    // next one.
    if constexpr (std::is_same_v<Pixel, VT_RGB32>)
        request.as_opaque = !highlighted && current_option_set.as_opaque_option->value().as_bool();
    tarnwick::forward_image(request);
}

template void CTarnwick::write_image(const VT_Rendition&, const Host_Image<std::uint8_t>&, bool);
template void CTarnwick::write_image(const VT_Rendition&, const Host_Image<VT_RGB32>&, bool);
template void CTarnwick::forward_image(const VT_Rendition&, const Host_Image<std::uint8_t>&, bool);
template void CTarnwick::forward_image(const VT_Rendition&, const Host_Image<VT_RGB32>&, bool);

}  // namespace tarnwick
