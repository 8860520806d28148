#pragma once

#include <map>
#include <memory>
#include <string>

#include "vexa/loader.h"
#include "vexa/vexa.h"
#include "vexa_draw/scene.h"

namespace vexa_draw {

// The chain a host builds to draw a scene: a driver holding the scene's
// palette and colour system, an output device at the bottom, and the module's
// renderer on top of it. Images reach the renderer's own DCI image actions,
// called as a host calls any action.
class Host_Chain final : public Draw_Sink {
public:
    enum class Failure { module, resources };

    // Builds the chain, sets the scene's options and establishes the
    // renderer. Null on failure, with the reason in `error`.
    static std::unique_ptr<Host_Chain> create(std::unique_ptr<VT_Module> module, const Scene& scene, std::string& error,
                                              Failure& failure);
    // The renderer goes first, then the device, the driver and the module.
    ~Host_Chain() override;
    Host_Chain(const Host_Chain&) = delete;
    Host_Chain& operator=(const Host_Chain&) = delete;

    void draw_image(const Image_Draw& image) override;
    // Sets the options given and establishes the renderer again.
    void establish(const Renderer_Settings& settings) override;

    VT_Output_Device& device() const noexcept { return *device_; }

private:
    explicit Host_Chain(std::unique_ptr<VT_Module> module) noexcept : module_(std::move(module)) {}
    void set_options(const Renderer_Settings& settings);

    std::unique_ptr<VT_Module> module_;
    VT_Counted_Pointer<VT_Driver_Data> driver_;
    VT_Counted_Pointer<VT_Output_Device> device_;
    std::map<std::string, VT_Contour_Set> clips_;  // one contour data object per named clip
    VT_Counted_Pointer<VT_Renderer_Data> renderer_;
};

}  // namespace vexa_draw
