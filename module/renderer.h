#pragma once

#include <cstdint>
#include <memory>

#include "mask/mask_cache.h"
#include "module/option_set.h"
#include "module/worker_pool.h"
#include "raster/image_requests.h"
#include "vexa/vexa.h"

namespace tarnwick {

// The module's renderer. It writes Index8 and RGB32 images in integer device
// coordinates into the colour buffer of the renderer below it, or forwards
// them as runs of visible pixels, applying the magic colour, the alpha rule,
// the highlight pattern and clip masks.
//
// It decides what is drawn (options, colour buffer, clip mask, where runs
// go) and asks raster/ to draw it: the handlers (module/image_handlers.cpp)
// call write_image or forward_image (module/image_drawing.cpp), which make a
// request of raster/image_requests.h.
class CTarnwick final : public VT_Renderer_Data {
public:
    explicit CTarnwick(VT_Renderer_Data** from);
    ~CTarnwick() override;

    VT_Counted* clone() const override;
    // The three accessors answer for next_renderer, or null without one. The
    // output renderer options are its current ones: output_renderer_options
    // and output_current_renderer_options return the same object.
    VT_Renderer_Options* output_renderer_options() override;
    VT_Renderer_Options* output_current_renderer_options() override;
    VT_Option_Table* output_current_options() override;
    int establish() override;
    void begin_picture(VT_Document_Info* info) override;
    void end_picture() override;
    void update(const VT_Int_Rectangle& area) override;

    // The current value of the named option of driver_data; an empty handle
    // when there is no driver or its table lacks the name.
    VT_Option_Value find_driver_option(const VT_String& name) const;

    // Fills highlight_palette from the driver's "Palette" (module/highlight_palette.cpp).
    void build_highlight_palette();

    // Writes an image the host passed to a DCI image action into the colour
    // buffer, highlighted or not with the start point as pattern origin.
    // When the rendition has clip contours and "Use Mask" gave a cache, the
    // contours' mask clips it; when "Use Mask" asked for a cache and none
    // could be made, or no mask can be made, a clipped image is not drawn,
    // never drawn unclipped. Stores only pixels inside the colour buffer
    // (and the mask raster).
    template <class Pixel>
    void write_image(const VT_Rendition& rendition, const Host_Image<Pixel>& image, bool highlighted);
    // Passes an image on to next_renderer as runs of visible pixels (or
    // whole, plain RGB32 without a transparent pixel or with "As Opaque").
    template <class Pixel>
    void forward_image(const VT_Rendition& rendition, const Host_Image<Pixel>& image, bool highlighted);

    // The workers that draw the bands of large images (raster/row_bands.h):
    // band_threads - 1 threads of the pool that the process's renderers
    // share, taken on first use; null when none could be started, and the
    // renderer then draws every image alone.
    Worker_Pool* band_workers() noexcept;

    Option_Set option_set;  // the options as registered in `options`
    Option_Set current_option_set;  // the same, in `current_options`; every read goes through it
    std::int32_t magic_color;  // transparent Index8 value; may lie outside 0..255
    VT_Shared_Image color_buffer;
    std::uint8_t highlight_palette[256];  // valid while highlight_palette_ready
    bool highlight_palette_ready;
    VT_Counted_Pointer<Mask_Cache_Data> mask_cache;
    // The last establish asked for a cache ("Use Mask") and none could be
    // allocated: images with clip contours are then left undrawn rather
    // than drawn unclipped.
    bool mask_cache_missing;
    std::int32_t window_width;
    std::int32_t window_height;
    // Large images are drawn in bands of rows on up to band_threads threads,
    // the calling one included, once they write band_threshold_bytes bytes
    // of the colour buffer. Both are set at construction, the threads from
    // the process's setting (module/thread_setting.h).
    int band_threads;
    std::int64_t band_threshold_bytes;
    // No thread runs before the first banded image, and none outlives the
    // renderers: the last share of the process's pool joins its threads.
    Worker_Pool::Share shared_workers;
    // A pool of the renderer's own, for a band_threads other than that the
    // process's pool was made for (tests and benchmarks set it, or lend one).
    std::unique_ptr<tarnwick::Worker_Pool> worker_pool;
    // The text "Tarnwick Build" points at (module/build_report.h); the
    // renderer's own, so renderers never write shared storage.
    char build_report[96];
};

}  // namespace tarnwick
