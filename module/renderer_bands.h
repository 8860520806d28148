#pragma once

#include "module/renderer.h"
#include "raster/row_bands.h"

namespace tarnwick {

// A renderer's band workers as raster/ takes them: its band_threads and
// band_threshold_bytes, and the workers band_workers makes on first use.
class Renderer_Bands final : public Band_Runner {
public:
    explicit Renderer_Bands(CTarnwick& renderer) noexcept
        : Band_Runner(renderer.band_threads, renderer.band_threshold_bytes), renderer_(renderer) {}

    bool run(std::size_t bands, Band_Task task, void* context) noexcept override {
        Worker_Pool* workers = renderer_.band_workers();
        if (!workers) return false;
        workers->run(bands, task, context);
        return true;
    }

private:
    CTarnwick& renderer_;
};

}  // namespace tarnwick
