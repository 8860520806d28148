#pragma once

#include <atomic>
#include <cstdint>

#include "vexa/actions.h"
#include "vexa/color.h"
#include "vexa/export.h"
#include "vexa/geometry.h"
#include "vexa/object.h"
#include "vexa/option.h"

// What a renderer asks of its output, and what the output is.
class VEXA_API VT_Renderer_Options {
public:
    VT_Int_XY window_size() const noexcept { return window_size_; }
    void set_window_size(VT_Int_XY size) noexcept { window_size_ = size; }
    const VT_Color_System& color_system() const noexcept { return color_system_; }
    void set_color_system(VT_Color_System system) noexcept { color_system_ = system; }
    bool alpha_blending() const noexcept { return alpha_blending_; }
    void set_alpha_blending(bool on) noexcept { alpha_blending_ = on; }
    std::int32_t buffer_depth() const noexcept { return buffer_depth_; }
    void set_buffer_depth(std::int32_t depth) noexcept { buffer_depth_ = depth; }

private:
    VT_Int_XY window_size_{0, 0};
    VT_Color_System color_system_{1};
    bool alpha_blending_ = false;
    std::int32_t buffer_depth_ = 0;
};

// The driver's object, shared by every renderer of a chain. The host fills
// its options; renderers look for "Palette" (a value made from a
// VT_Palette_Data) and "Color System" (an int, 0 for the indexed system).
class VEXA_API VT_Driver_Data : public VT_Counted {
public:
    VT_Driver_Data() noexcept;
    ~VT_Driver_Data() override;
    VT_Counted* clone() const override;

    VT_Option_Table options;
};

struct VT_Document_Info {
    std::int32_t page;
};

// Base of every renderer in a chain.
//
// A renderer built from another renderer's data (`from`) gets that renderer
// as its next_renderer and shares its driver_data; its option tables start
// with copies of that renderer's scope-1 options, and its renderer options
// with copies of that renderer's current renderer options. Every action slot
// starts as a pass-through that calls the same slot of next_renderer with
// the same arguments. Built from null, a renderer is the bottom of a chain:
// no next renderer, no driver, and every slot empty and disabled.
//
// The chain-wide operations work bottom-up: establish_all establishes the
// next renderer first, takes its current renderer options, then establishes
// this one; the picture and update operations run on this renderer, then
// down the chain.
class VEXA_API VT_Renderer_Data : public VT_Counted {
public:
    explicit VT_Renderer_Data(VT_Renderer_Data* from);
    ~VT_Renderer_Data() override;

    virtual VT_Renderer_Options* output_renderer_options();
    virtual VT_Renderer_Options* output_current_renderer_options();
    // Makes the options in effect: update_current_options.
    virtual void optimize_current_options();
    // Takes the window size and colour system from `other`'s current
    // renderer options into this renderer's current renderer options.
    virtual void optimize_current_renderer_options(VT_Renderer_Data& other);
    virtual VT_Option_Table* output_current_options();
    virtual int establish();
    virtual int establish_all();
    virtual void begin_picture(VT_Document_Info* info);
    virtual void begin_picture_all(VT_Document_Info* info);
    virtual void end_picture();
    virtual void end_picture_all();
    virtual void update(const VT_Int_Rectangle& area);
    virtual void update_all(const VT_Int_Rectangle& area);

    // Copies the value of every option of `options` into the option of the
    // same name in `current_options`, adding the options it lacks.
    void update_current_options();
    // With a function: slot `index` calls it for this renderer, with `extra`,
    // enabled. With null: the slot is only disabled.
    void set_action(int index, VT_Action_Function function, std::int32_t extra);

    /// Records one loss: something this renderer was asked to draw and left
    /// undrawn, or drew only in part, because storage was not available (an
    /// image whose clip mask could not be made, say). Renderers call it; it
    /// may be called on any thread.
    void note_storage_loss() noexcept { storage_losses_.fetch_add(1, std::memory_order_relaxed); }
    /// The losses this renderer has recorded since it was made.
    std::int64_t storage_losses() const noexcept { return storage_losses_.load(std::memory_order_relaxed); }
    /// The losses of this renderer and of every renderer below it: what a
    /// host asks after drawing through the chain to learn whether the
    /// picture is whole. It only grows; a host compares it with what it read
    /// before a draw to name the draw that lost something.
    std::int64_t storage_losses_all() const noexcept {
        std::int64_t losses = 0;
        for (const VT_Renderer_Data* renderer = this; renderer; renderer = renderer->next_renderer)
            losses += renderer->storage_losses();
        return losses;
    }

    VT_Renderer_Data* next_renderer = nullptr;
    VT_Driver_Data* driver_data = nullptr;
    Action_Slot actions[VT_Action::Count];
    VT_Option_Table options;
    VT_Option_Table current_options;
    VT_Renderer_Options renderer_options;
    VT_Renderer_Options current_renderer_options;

private:
    std::atomic<std::int64_t> storage_losses_{0};
};

// The entry of a renderer module: makes the module's renderer on top of the
// renderer that `from` designates, or returns null.
//
// - `from` itself null: no renderer is made; the entry returns null.
// - `*from` null: the renderer is the bottom of a chain. It has no next
//   renderer to hand images to, so its DCI image actions draw nothing.
// - A renderer whose next renderer's DCI image slot is empty (a renderer
//   built from null, say) draws nothing through that slot either, unless it
//   writes into a colour buffer the next renderer publishes.
using VX_Renderer_Function = VT_Renderer_Data* (*)(VT_Renderer_Data** from);
