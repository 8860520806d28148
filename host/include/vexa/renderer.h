/// @file
/// The renderer base, its options and the entry of a renderer module.
#pragma once

#include <atomic>
#include <cstdint>

#include "vexa/actions.h"
#include "vexa/color.h"
#include "vexa/export.h"
#include "vexa/geometry.h"
#include "vexa/object.h"
#include "vexa/option.h"

/// What a renderer asks of its output, and what the output is: plain values,
/// copied down and up a chain. The library stores what it is given and
/// checks nothing.
class VEXA_API VT_Renderer_Options {
public:
    VT_Int_XY window_size() const noexcept { return window_size_; }  ///< The window, in pixels; 0 × 0 at first.
    void set_window_size(VT_Int_XY size) noexcept { window_size_ = size; }  ///< Sets the window size.
    /// The colour system; the 32-bit one (kind 1) at first.
    const VT_Color_System& color_system() const noexcept { return color_system_; }
    void set_color_system(VT_Color_System system) noexcept { color_system_ = system; }  ///< Sets the colour system.
    /// Whether the renderer asks for alpha blending; false at first. The
    /// renderer module asks for it; the library reads it nowhere.
    bool alpha_blending() const noexcept { return alpha_blending_; }
    void set_alpha_blending(bool on) noexcept { alpha_blending_ = on; }  ///< Sets alpha_blending().
    /// The buffer depth the renderer asks for; 0 (no wish) at first. The
    /// library reads it nowhere.
    std::int32_t buffer_depth() const noexcept { return buffer_depth_; }
    void set_buffer_depth(std::int32_t depth) noexcept { buffer_depth_ = depth; }  ///< Sets buffer_depth().

private:
    VT_Int_XY window_size_{0, 0};
    VT_Color_System color_system_{1};
    bool alpha_blending_ = false;
    std::int32_t buffer_depth_ = 0;
};

/// The driver's object, shared by every renderer of a chain. The host fills
/// its options; renderers look for "Palette" (a value made from a
/// VT_Palette_Data) and "Color System" (an int, 0 for the indexed system).
/// Owned by the host, which keeps it alive as long as any renderer on it:
/// renderers and output devices point at it without a reference.
class VEXA_API VT_Driver_Data : public VT_Counted {
public:
    /// A driver without options.
    VT_Driver_Data() noexcept;
    /// Destroys the options, dropping what their values hold.
    ~VT_Driver_Data() override;
    /// A new driver with copies of the options (sharing their values),
    /// unreferenced; null when storage is not available. The caller owns it.
    VT_Counted* clone() const override;

    VT_Option_Table options;  ///< The chain-wide options: "Color System", "Palette".
};

/// What begin_picture() is told of the picture.
struct VT_Document_Info {
    std::int32_t page;  ///< The page number; the library and the module never read it.
};

/// Base of every renderer in a chain.
///
/// A renderer built from another renderer's data (`from`) gets that renderer
/// as its next_renderer and shares its driver_data; its option tables start
/// with copies of that renderer's scope-1 options, and its renderer options
/// with copies of that renderer's current renderer options. Every action slot
/// starts as a pass-through that calls the same slot of next_renderer with
/// the same arguments. Built from null, a renderer is the bottom of a chain:
/// no next renderer, no driver, and every slot empty and disabled.
///
/// The chain-wide operations work bottom-up: establish_all establishes the
/// next renderer first, takes its current renderer options, then establishes
/// this one; the picture and update operations run on this renderer, then
/// down the chain.
///
/// A counted object. The host owns the renderers it makes (a module's
/// VX_Renderer gives a new, unreferenced one) and keeps each renderer's
/// next_renderer and driver_data alive as long as the renderer. One thread
/// at a time may call a renderer's operations, actions and destructor.
class VEXA_API VT_Renderer_Data : public VT_Counted {
public:
    /// A renderer on top of `from` (not owned), or the bottom of a chain when
    /// `from` is null; see the class. Copying the options may throw
    /// std::bad_alloc.
    explicit VT_Renderer_Data(VT_Renderer_Data* from);
    /// Destroys the option tables; the next renderer and the driver are not touched.
    ~VT_Renderer_Data() override;

    /// The renderer options of the output this renderer draws to. The base
    /// gives its own renderer_options; the renderer module gives its next
    /// renderer's current_renderer_options (it must have one).
    virtual VT_Renderer_Options* output_renderer_options();
    /// The current renderer options of the output. The base gives its own
    /// current_renderer_options; the module gives its next renderer's.
    virtual VT_Renderer_Options* output_current_renderer_options();
    /// Makes the options in effect: update_current_options.
    virtual void optimize_current_options();
    /// Takes the window size and colour system from `other`'s current
    /// renderer options into this renderer's current renderer options.
    virtual void optimize_current_renderer_options(VT_Renderer_Data& other);
    /// The current options of the output, where "Color Buffer" is looked up.
    /// The base gives its own current_options; the module gives its next
    /// renderer's.
    virtual VT_Option_Table* output_current_options();
    /// Sets the renderer up from its options and its output. The base does
    /// nothing and returns 0. The renderer module reads its options, the
    /// colour system and "Color Buffer", and fills its action table; it
    /// always returns 0, also when it rejects a "Magic Color" outside 0..255
    /// in the indexed colour system (see the host-API guide for what stays).
    virtual int establish();
    /// Establishes the chain from the bottom up (see the class); returns
    /// what this renderer's establish() returns.
    virtual int establish_all();
    /// A picture begins; the base and the module do nothing.
    virtual void begin_picture(VT_Document_Info* info);
    /// begin_picture() on this renderer, then down the chain.
    virtual void begin_picture_all(VT_Document_Info* info);
    /// A picture ends; the base and the module do nothing.
    virtual void end_picture();
    /// end_picture() on this renderer, then down the chain.
    virtual void end_picture_all();
    /// An area of the output changed; the base and the module do nothing.
    virtual void update(const VT_Int_Rectangle& area);
    /// update() on this renderer, then down the chain.
    virtual void update_all(const VT_Int_Rectangle& area);

    /// Copies the value of every option of `options` into the option of the
    /// same name in `current_options`, adding the options it lacks. Set an
    /// option in `options`, then call this, so that the next establish()
    /// sees it. Adding may throw std::bad_alloc.
    void update_current_options();
    /// With a function: slot `index` calls it for this renderer, with `extra`,
    /// enabled. With null: the slot is only disabled. An index outside
    /// 0 .. VT_Action::Count - 1 changes nothing.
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

    VT_Renderer_Data* next_renderer = nullptr;  ///< The renderer below, not owned; null at the bottom.
    VT_Driver_Data* driver_data = nullptr;  ///< The chain's driver, not owned; null at the bottom.
    /// The action table, indexed by VT_Action::Index. Call a slot's function
    /// with the slot's own `renderer` first (vt_slot_function()).
    Action_Slot actions[VT_Action::Count];
    VT_Option_Table options;  ///< The options as set: set a value here and in current_options.
    VT_Option_Table current_options;  ///< The options in effect, which establish() reads.
    VT_Renderer_Options renderer_options;  ///< What this renderer asks of its output.
    VT_Renderer_Options current_renderer_options;  ///< What the output is: window size and colour system.

private:
    std::atomic<std::int64_t> storage_losses_{0};
};

/// The entry of a renderer module: makes the module's renderer on top of the
/// renderer that `from` designates, or returns null. The new renderer is
/// unreferenced and the caller's: hold it through a VT_Counted_Pointer, and
/// destroy it before the renderer below. It may outlive the module's
/// VT_Module handle (a module's code stays loaded; see vexa/loader.h).
///
/// - `from` itself null: no renderer is made; the entry returns null.
/// - `*from` null: the renderer is the bottom of a chain. It has no next
///   renderer to hand images to, so its DCI image actions draw nothing.
/// - A renderer whose next renderer's DCI image slot is empty (a renderer
///   built from null, say) draws nothing through that slot either, unless it
///   writes into a colour buffer the next renderer publishes.
/// - Storage not available: null.
using VX_Renderer_Function = VT_Renderer_Data* (*)(VT_Renderer_Data** from);
