#pragma once

#include <cstdint>
#include <memory>

#include "mask/mask_cache.h"
#include "module/option_set.h"
#include "module/worker_pool.h"
#include "vexa/vexa.h"

namespace tarnwick {

// The module's renderer. It writes Index8 and RGB32 images in integer device
// coordinates into the colour buffer of the renderer below it, or forwards
// them as runs of visible pixels, applying the magic colour, the alpha rule,
// the highlight pattern and clip masks.
//
// Its members are defined in three folders, which share this header:
//   module/  construction, the option accessors, the band workers and
//            establish (renderer.cpp, establish.cpp)
//   raster/  the highlight palette (highlight_palette.cpp), the unmasked
//            writers (buffer_writers.cpp) and the forwarders (forwarders.cpp)
//   mask/    select_mask (select_mask.cpp) and the masked writers
//            (masked_writers.cpp)
// Every writer runs the walk of raster/writer_walk.h, every forwarder that of
// raster/forwarders.cpp.
class CTarnwick final : public VT_Renderer_Data {
public:
    explicit CTarnwick(VT_Renderer_Data** from);
    ~CTarnwick() override;

    VT_Counted* clone() const override;
    // The three accessors answer for next_renderer, or null without one.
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

    // Highlight palette (raster/highlight_palette.cpp).
    void build_highlight_palette();

    // Mask selection (mask/select_mask.cpp): true when the head of
    // mask_cache is now the clip mask for these contours.
    bool select_mask(const VT_Contour_Set& clip_contours);

    // Colour-buffer writers. They store only pixels inside the colour buffer
    // (and, masked, inside the mask raster); a clipped pixel is skipped
    // without changing the source walk, the pattern phases or the mask bits
    // of the pixels that are stored.
    void write_index8(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                      std::int32_t row_step, const std::uint8_t* pixels);
    void write_index8_highlighted(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                                  std::int32_t row_step, const std::uint8_t* pixels,
                                  const VT_DCI_Point* pattern_origin);
    void write_index8_masked(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                             std::int32_t row_step, const std::uint8_t* pixels);
    void write_index8_masked_highlighted(const VT_Rendition* rendition, const VT_DCI_Point* start,
                                         const VT_DCI_Point* end, std::int32_t row_step, const std::uint8_t* pixels,
                                         const VT_DCI_Point* pattern_origin);
    void write_rgb32(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                     std::int32_t row_step, const VT_RGB32* pixels);
    void write_rgb32_highlighted(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                                 std::int32_t row_step, const VT_RGB32* pixels, const VT_DCI_Point* pattern_origin);
    void write_rgb32_masked(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                            std::int32_t row_step, const VT_RGB32* pixels);
    void write_rgb32_masked_highlighted(const VT_Rendition* rendition, const VT_DCI_Point* start,
                                        const VT_DCI_Point* end, std::int32_t row_step, const VT_RGB32* pixels,
                                        const VT_DCI_Point* pattern_origin);

    // The workers that draw the bands of large images (raster/row_bands.h):
    // band_threads - 1 threads of the pool that the process's renderers
    // share, taken on first use; null when none could be started, and the
    // renderer then draws every image alone.
    Worker_Pool* band_workers() noexcept;

    // Forwarders: runs of visible pixels to next_renderer.
    void forward_index8_runs(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                             std::int32_t row_step, const std::uint8_t* pixels);
    void forward_index8_highlighted(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                                    std::int32_t row_step, const std::uint8_t* pixels);
    void forward_rgb32_runs(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                            std::int32_t row_step, const VT_RGB32* pixels);
    void forward_rgb32_highlighted(const VT_Rendition* rendition, const VT_DCI_Point* start, const VT_DCI_Point* end,
                                   std::int32_t row_step, const VT_RGB32* pixels);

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
