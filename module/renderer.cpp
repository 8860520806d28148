#include "module/renderer.h"

#include "module/thread_setting.h"
#include "raster/row_bands.h"  // Band_Threshold_Bytes

namespace tarnwick {

CTarnwick::CTarnwick(VT_Renderer_Data** from) : VT_Renderer_Data(*from) {
    // Both tables hold the five options before anything else happens.
    option_set.register_options(options);
    current_option_set.register_options(current_options);
    magic_color = 245;
    highlight_palette_ready = false;
    mask_cache_missing = false;
    window_width = 0;
    window_height = 0;
    band_threads = tarnwick::thread_setting().threads;
    band_threshold_bytes = tarnwick::Band_Threshold_Bytes;
    renderer_options.set_alpha_blending(true);
    renderer_options.set_buffer_depth(0);
}

CTarnwick::~CTarnwick() {
    shared_workers = Worker_Pool::Share();
    worker_pool.reset();
    mask_cache.reset();
    color_buffer.reset();
}

VT_Counted* CTarnwick::clone() const { return nullptr; }

VT_Renderer_Options* CTarnwick::output_renderer_options() {
    return next_renderer ? &next_renderer->current_renderer_options : nullptr;
}

VT_Renderer_Options* CTarnwick::output_current_renderer_options() {
    return next_renderer ? &next_renderer->current_renderer_options : nullptr;
}

VT_Option_Table* CTarnwick::output_current_options() {
    return next_renderer ? &next_renderer->current_options : nullptr;
}

void CTarnwick::begin_picture(VT_Document_Info*) {}

void CTarnwick::end_picture() {}

void CTarnwick::update(const VT_Int_Rectangle&) {}

VT_Option_Value CTarnwick::find_driver_option(const VT_String& name) const {
    if (!driver_data) return VT_Option_Value();
    const VT_Option* option = driver_data->options.find(name);
    return option ? option->value() : VT_Option_Value();
}

Worker_Pool* CTarnwick::band_workers() noexcept {
    const int workers = band_threads - 1;
    if (workers < 1) return nullptr;
    const auto serves = [workers](const Worker_Pool* pool) {
        return pool && pool->workers() == workers && pool->made_in_this_process();
    };
    if (serves(worker_pool.get())) return worker_pool.get();
    // A share from before a fork serves nothing here: the child takes one of
    // its own process's pool.
    if (!serves(shared_workers.get())) shared_workers = Worker_Pool::share(workers);
    Worker_Pool* pool = shared_workers.get();
    if (!pool) {
        worker_pool = Worker_Pool::create(workers);
        pool = worker_pool.get();
    }
    // Fewer threads started than asked for: draw with those from now on
    // rather than try again at every image. None: draw alone.
    band_threads = pool ? pool->workers() + 1 : 1;
    return pool;
}

}  // namespace tarnwick
