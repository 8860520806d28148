#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "vexa/loader.h"
#include "vexa/vexa.h"
#include "vexa_draw/scene.h"

namespace vexa_draw {

// The chain a host builds to draw a scene: a driver holding the scene's
// palette and colour system, an output device at the bottom, and the module's
// renderer on top of it. Images reach the renderer's own DCI image actions,
// called as a host calls any action.
//
// Nothing is lost in silence: a draw or establish that the chain records a
// loss for (storage_losses_all), or whose option value the host library
// could not store, is recorded (see drawing_loss), and an establish that
// left the image actions as they were because "Magic Color" was out of range
// is reported on `messages` as it happens, naming the scene `source`.
class Host_Chain final : public Draw_Sink {
public:
    enum class Failure { module, resources };

    // Builds the chain, sets the scene's options and establishes the
    // renderer. Null on failure, with the reason in `error`.
    static std::unique_ptr<Host_Chain> create(std::unique_ptr<VT_Module> module, const Scene& scene, std::string source,
                                              std::ostream& messages, std::string& error, Failure& failure);
    // The renderer goes first, then the device, the driver and the module.
    ~Host_Chain() override;
    Host_Chain(const Host_Chain&) = delete;
    Host_Chain& operator=(const Host_Chain&) = delete;

    void draw_image(const Image_Draw& image) override;
    // Sets the options given and establishes the renderer again.
    void establish(const Renderer_Settings& settings) override;

    VT_Output_Device& device() const noexcept { return *device_; }
    // What the module says of its build through "Tarnwick Build", or empty
    // when it says nothing.
    std::string build_report() const;
    // One line on what was not drawn for lack of memory, or empty.
    std::string drawing_loss() const;

private:
    Host_Chain(std::unique_ptr<VT_Module> module, const Scene& scene, std::string source,
               std::ostream& messages) noexcept
        : module_(std::move(module)),
          color_system_(scene.color_system),
          source_(std::move(source)),
          messages_(messages) {}
    // False when a value could not be stored.
    bool set_options(const Renderer_Settings& settings, const std::string& place);
    // Establishes the renderer, reporting a rejected "Magic Color"; false
    // when the chain recorded a loss meanwhile.
    bool establish_renderer(const std::string& place);
    // Records a loss at the draw being handed over.
    void note_loss();
    void call_image_action(const Image_Draw& image);

    std::unique_ptr<VT_Module> module_;
    VT_Counted_Pointer<VT_Driver_Data> driver_;
    VT_Counted_Pointer<VT_Output_Device> device_;
    std::map<std::string, VT_Contour_Set> clips_;  // one contour data object per named clip
    VT_Counted_Pointer<VT_Renderer_Data> renderer_;

    Color_System color_system_;
    std::string source_;
    std::ostream& messages_;
    std::int64_t draw_index_ = 0;  // the draw being handed over
    std::string magic_color_place_;  // where "Magic Color" was last given
    bool established_ = false;  // an establish has installed the image actions
    std::string first_loss_;  // the first draw that lost something, if any
    std::int64_t losses_ = 0;  // draws that lost something
};

}  // namespace vexa_draw
