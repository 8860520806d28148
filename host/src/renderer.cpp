/*
 * Links renderers into a chain through next_renderer and runs whole-chain calls along it. A
 * renderer built on another starts with pass-through slots, and set_action then replaces single
 * slots. The _all methods pair one renderer's own hook with the same call on the next, and the
 * hooks here do nothing until overridden.
 */
#include "vexa/renderer.h"

#include "pass_through.h"

VT_Driver_Data::VT_Driver_Data() noexcept = default;

VT_Driver_Data::~VT_Driver_Data() = default;

// Only the options are carried over to the copy.
VT_Counted* VT_Driver_Data::clone() const {
    auto* copy = new VT_Driver_Data;
    if (copy) copy->options = options;
    return copy;
}

VT_Renderer_Data::VT_Renderer_Data(VT_Renderer_Data* from) {
    // Without a next renderer the slots stay empty and disabled, since there is nothing to pass a
    // call to.
    for (int i = 0; i < VT_Action::Count; ++i) actions[i] = Action_Slot{this, nullptr, 0, 0};
    if (!from) return;
    next_renderer = from;
    driver_data = from->driver_data;
    // Options of other scopes stay behind with the renderer that holds them.
    for (const VT_Option& option : from->options) {
        if (option.scope() == VT_Option_Enum::Chain) options.add(option);
    }
    for (const VT_Option& option : from->current_options) {
        if (option.scope() == VT_Option_Enum::Chain) current_options.add(option);
    }
    // Both sets start from the next renderer's current values, so changes already made there carry
    // over.
    renderer_options = from->current_renderer_options;
    current_renderer_options = from->current_renderer_options;
    for (int i = 0; i < VT_Action::Count; ++i)
        actions[i] = Action_Slot{this, vexa_detail::pass_through_action(i), 0, 1};
}

VT_Renderer_Data::~VT_Renderer_Data() = default;

VT_Renderer_Options* VT_Renderer_Data::output_renderer_options() { return &renderer_options; }

VT_Renderer_Options* VT_Renderer_Data::output_current_renderer_options() { return &current_renderer_options; }

void VT_Renderer_Data::optimize_current_options() { update_current_options(); }

void VT_Renderer_Data::optimize_current_renderer_options(VT_Renderer_Data& other) {
    current_renderer_options.set_window_size(other.current_renderer_options.window_size());
    current_renderer_options.set_color_system(other.current_renderer_options.color_system());
}

VT_Option_Table* VT_Renderer_Data::output_current_options() { return &current_options; }

int VT_Renderer_Data::establish() { return 0; }

int VT_Renderer_Data::establish_all() {
    // The chain is established from its far end: the next renderer must have settled its window
    // size and colour system before they are copied here, and establish() may rely on them.
    if (next_renderer) {
        next_renderer->establish_all();
        optimize_current_renderer_options(*next_renderer);
    }
    return establish();
}

void VT_Renderer_Data::begin_picture(VT_Document_Info*) {}

// This renderer goes first and the chain after it, the reverse of establish_all.
void VT_Renderer_Data::begin_picture_all(VT_Document_Info* info) {
    begin_picture(info);
    if (next_renderer) next_renderer->begin_picture_all(info);
}

void VT_Renderer_Data::end_picture() {}

void VT_Renderer_Data::end_picture_all() {
    end_picture();
    if (next_renderer) next_renderer->end_picture_all();
}

void VT_Renderer_Data::update(const VT_Int_Rectangle&) {}

void VT_Renderer_Data::update_all(const VT_Int_Rectangle& area) {
    update(area);
    if (next_renderer) next_renderer->update_all(area);
}

void VT_Renderer_Data::update_current_options() {
    for (const VT_Option& option : options) {
        // An option already present keeps its entry and takes the new value; entries that options
        // does not name are left alone.
        if (VT_Option* current = current_options.find(option.name())) {
            current->set(option.value());
        } else {
            current_options.add(option);
        }
    }
}

// An index out of range is ignored. A null function only clears enabled, leaving the slot's
// function and extra in place.
void VT_Renderer_Data::set_action(int index, VT_Action_Function function, std::int32_t extra) {
    if (index < 0 || index >= VT_Action::Count) return;
    Action_Slot& slot = actions[index];
    if (function) {
        slot = Action_Slot{this, function, extra, 1};
    } else {
        slot.enabled = 0;
    }
}
