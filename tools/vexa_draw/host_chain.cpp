/*
 * Builds a driver, an output device and the module's renderer on top of each other, then passes a
 * scene's draws to the renderer. create() must finish first, as it clears the device's buffer,
 * converts the clips and establishes the renderer. After that draw_image() and establish() each
 * take one step in the scene's list of draws and share its running index. Each compares the
 * renderer's loss count before and after its work, and drawing_loss() sums up what was noted.
 */
#include "vexa_draw/host_chain.h"

#include <cstring>

#include "vexa_draw/json_place.h"

namespace vexa_draw {
namespace {

// Sets the named option of `table`, entering it when the table lacks it;
// false when the host library had no storage for the value.
template <class T> bool enter_option(VT_Option_Table& table, const char16_t* name, T value) {
    if (VT_Option* option = table.find(name)) return option->set(VT_Option_Value(value));
    // A new entry has no set() result to return, so the value it holds is asked whether it was
    // refused.
    return !table.add(VT_Option(name, VT_Option_Enum::Renderer, value))->value().refused();
}

// A setting that was not given leaves both tables alone and counts as success. The second table is
// entered before the first result is tested, so a failure in one does not keep the value from the
// other.
template <class T>
bool enter_option_in_both(VT_Renderer_Data& renderer, const char16_t* name, const std::optional<T>& value) {
    if (!value) return true;
    const bool entered = enter_option(renderer.options, name, *value);
    return enter_option(renderer.current_options, name, *value) && entered;
}

// Goes through the row pointers and fills only the visible width: one byte a pixel in the indexed
// colour system, four otherwise.
void clear_buffer(VT_Image& buffer, const Scene& scene) {
    for (std::int32_t y = 0; y < buffer.height; ++y) {
        std::uint8_t* row = buffer.rows[y];
        if (scene.color_system == Color_System::indexed) {
            std::memset(row, scene.clear_index, static_cast<std::size_t>(buffer.width));
        } else {
            for (std::int32_t x = 0; x < buffer.width; ++x)
                std::memcpy(row + 4 * std::size_t(x), &scene.clear_color, 4);
        }
    }
}

// Pixels handed over for an image without pixels, so that no call carries a
// null pixel pointer.
const std::uint8_t no_index8_pixel = 0;
const VT_RGB32 no_rgb32_pixel{0, 0, 0, 0};

// Every RGB32 image vexa-draw hands over carries count 0 and the packing
// 0, 1, 2, 3, so that a trace tells it from an image the module forwarded.
const VT_Packing host_packing{{0, 1, 2, 3}};

std::string draw_place(std::int64_t index) {
    std::string place = "draws";
    append_place_index(place, index);
    return place;
}

}  // namespace

std::unique_ptr<Host_Chain> Host_Chain::create(std::unique_ptr<VT_Module> module, const Scene& scene,
                                               std::string source, std::ostream& messages, std::string& error,
                                               Failure& failure) {
    // The entry point and the path are read before the module is moved into the chain, since
    // `module` is null from then on.
    const VX_Renderer_Function make_renderer = module->renderer_entry();
    const std::string module_path = module->path();
    std::unique_ptr<Host_Chain> chain(new Host_Chain(std::move(module), scene, std::move(source), messages));
    // Failures from here on count as lack of resources, except where the module itself made no
    // renderer.
    failure = Failure::resources;

    chain->driver_.assign(new VT_Driver_Data);
    VT_Counted_Pointer<VT_Palette_Data> palette(new VT_Palette_Data);
    if (!chain->driver_ || !palette) {
        error = "not enough memory for the driver";
        return nullptr;
    }
    for (int i = 0; i < 256; ++i) palette->entries[i].color = scene.palette[static_cast<std::size_t>(i)];
    VT_Option palette_option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr));
    const bool palette_set = palette_option.set(VT_Option_Value(palette.get()));
    chain->driver_->options.add(palette_option);
    // The same number goes into the driver's option and the device's colour system, so the two
    // agree.
    const std::int32_t color_system_kind = scene.color_system == Color_System::indexed ? 0 : 1;
    if (!palette_set || !enter_option(chain->driver_->options, u"Color System", color_system_kind)) {
        error = "not enough memory for the driver";
        return nullptr;
    }

    chain->device_.assign(VT_Output_Device::create(chain->driver_.get(), scene.width, scene.height,
                                                   VT_Color_System{color_system_kind}, scene.color_buffer));
    if (!chain->device_) {
        error = "not enough memory for a " + std::to_string(scene.width) + " x " + std::to_string(scene.height) +
                " output buffer";
        return nullptr;
    }
    clear_buffer(chain->device_->buffer(), scene);

    // Each named clip becomes one contour set, built once here; draws look it up by name later.
    for (const auto& [name, contours] : scene.clips) {
        auto* data = new VT_Contour_Data;
        if (!data) {
            error = "not enough memory for the clips";
            return nullptr;
        }
        VT_Contour_Set set(data);
        data->contours.reserve(contours.size());
        for (const auto& contour : contours) {
            auto& points = data->contours.emplace_back();
            points.reserve(contour.size());
            for (const Clip_Point& point : contour) points.push_back({point.x, point.y});
        }
        chain->clips_.emplace(name, std::move(set));
    }

    VT_Renderer_Data* from = chain->device_.get();
    // No chain is there yet to ask: whether the module declined or lacked
    // storage, only the library's count of refused requests can tell.
    const std::int64_t unavailable = VX_Allocation_Statistics().unavailable;
    chain->renderer_.assign(make_renderer(&from));
    if (!chain->renderer_) {
        // If the count was 3 before the call and is 4 now, storage ran out; if it is still 3, the
        // module declined.
        if (VX_Allocation_Statistics().unavailable != unavailable) {
            error = "not enough memory for the renderer";
            return nullptr;
        }
        failure = Failure::module;
        error = module_path + ": VX_Renderer made no renderer";
        return nullptr;
    }
    // Asks the module for its build; one that does not know the option
    // leaves it null.
    const bool asked = enter_option(chain->renderer_->options, u"Tarnwick Build", static_cast<void*>(nullptr));
    // The options have to be in the tables before the renderer is established. The empty place
    // marks this first establish, so a message about it names no draw.
    const bool set = chain->set_options(scene.options, "options");
    if (!asked || !set || !chain->establish_renderer("")) {
        error = "not enough memory to set up the renderer";
        return nullptr;
    }
    return chain;
}

// Members are destroyed after this body in reverse order, and module_ is declared first, so the
// module outlives the renderer it made.
Host_Chain::~Host_Chain() {
    renderer_.reset();
    clips_.clear();
    device_.reset();
    driver_.reset();
}

// Enters the settings that are given and leaves the others as they were. Each line puts `&& set`
// last, so that one refused value does not stop the options after it from being entered.
bool Host_Chain::set_options(const Renderer_Settings& settings, const std::string& place) {
    VT_Renderer_Data& renderer = *renderer_;
    if (settings.magic_color) {
        // Kept for later, as an establish that gives no "Magic Color" still works with the value
        // set here and a message must name that place.
        magic_color_place_ = place;
        append_place_key(magic_color_place_, "Magic Color");
    }
    bool set = enter_option_in_both(renderer, u"Magic Color", settings.magic_color);
    set = enter_option_in_both(renderer, u"Use Mask", settings.use_mask) && set;
    set = enter_option_in_both(renderer, u"Intercept Textures", settings.intercept_textures) && set;
    set = enter_option_in_both(renderer, u"As Opaque", settings.as_opaque) && set;
    // Another party's option, which the module only looks for in `options`.
    if (settings.zolt_magic_color)
        set = enter_option(renderer.options, u"ZOLT Magic color", *settings.zolt_magic_color) && set;
    return set;
}

// Detects what establish() did by its effect on the two image action slots. The slots are held by
// reference and copied beforehand, so comparing them afterwards shows whether their functions were
// replaced.
bool Host_Chain::establish_renderer(const std::string& place) {
    const std::int64_t losses = renderer_->storage_losses_all();
    const Action_Slot& rgb32 = renderer_->actions[VT_Action::Draw_DCI_RGB32_Image];
    const Action_Slot& index8 = renderer_->actions[VT_Action::Draw_DCI_Index8_Image];
    const Action_Slot rgb32_before = rgb32;
    const Action_Slot index8_before = index8;
    renderer_->establish();
    const bool kept = rgb32.function == rgb32_before.function && index8.function == index8_before.function;
    const VT_Option* magic = renderer_->current_options.find(u"Magic Color");
    // Without the option 245 is taken, which is within range and so brings no message.
    const std::int32_t magic_color = magic ? magic->value().as_int() : 245;
    // Unchanged slots alone do not prove a rejection, so the value must be out of range too. In
    // the indexed system 300 with unchanged slots is reported; 300 with a replaced slot is not,
    // nor is 200 in either case.
    if (color_system_ == Color_System::indexed && kept && (magic_color < 0 || magic_color > 255)) {
        messages_ << "vexa-draw: " << source_ << ": " << (magic_color_place_.empty() ? "options" : magic_color_place_)
                  << ": the renderer rejects \"Magic Color\" " << magic_color
                  << " (outside 0..255 in the indexed colour system): its establish"
                  << (place.empty() ? "" : " at " + place) << " left the image actions as they were, so "
                  << (established_ ? "images keep the handling of the establish before"
                                   : "images reach the output device as they are, with no transparent index and "
                                     "no clip mask")
                  << '\n';
    } else if (!kept) {
        established_ = true;
    }
    return renderer_->storage_losses_all() == losses;
}

// Uses two places: the options are recorded under the draw's "establish" key, while a message
// about the establish itself names the draw.
void Host_Chain::establish(const Renderer_Settings& settings) {
    const std::string place = draw_place(draw_index_);
    std::string establish_place = place;
    append_place_key(establish_place, "establish");
    const bool set = set_options(settings, establish_place);
    const bool established = establish_renderer(place);
    // Both results share one call, so a step that fails twice still counts as one draw.
    if (!set || !established) note_loss();
    // An establish takes up an index like an image does. It moves on only after note_loss(), which
    // reads it.
    ++draw_index_;
}

// Only the first loss stores its place; later ones just raise the count.
void Host_Chain::note_loss() {
    if (losses_++ == 0) first_loss_ = draw_place(draw_index_);
}

std::string Host_Chain::drawing_loss() const {
    if (losses_ == 0) return {};
    std::string line = source_ + ": " + first_loss_ + ": the host library ran out of memory while this draw was drawn";
    // With 3 losses the line names the first draw and adds "and 2 later draws".
    if (losses_ > 1) line += " (and " + std::to_string(losses_ - 1) + " later draws)";
    return line + ", so its image or those after it would be incomplete (a clip mask or an option value missing)";
}

// Reads the option that create() entered as null. A missing option or a pointer still null gives
// an empty string.
std::string Host_Chain::build_report() const {
    const VT_Option* option = renderer_->options.find(u"Tarnwick Build");
    const char* text = option ? static_cast<const char*>(option->value().as_pointer()) : nullptr;
    return text ? text : "";
}

void Host_Chain::draw_image(const Image_Draw& image) {
    const std::int64_t losses = renderer_->storage_losses_all();
    call_image_action(image);
    if (renderer_->storage_losses_all() != losses) note_loss();
    ++draw_index_;
}

void Host_Chain::call_image_action(const Image_Draw& image) {
    VT_Rendition rendition;
    rendition.highlight_mode = image.highlight_mode;
    if (image.clip) {
        const auto clip = clips_.find(*image.clip);
        // A name that is not among the clips leaves the rendition without contours from the scene.
        if (clip != clips_.end()) rendition.clip_contours = clip->second;
    }
    const VT_DCI_Point start = image.start;
    const VT_DCI_Point end = image.end();
    const std::int32_t row_step = image.row_step();
    // A slot without a function has nothing to call.
    if (image.kind == Image_Kind::index8) {
        // The slot is looked up for each image, because an establish between draws may have
        // replaced its function. The call passes the renderer stored in the slot, which belongs
        // with that function.
        const Action_Slot& slot = renderer_->actions[VT_Action::Draw_DCI_Index8_Image];
        const std::uint8_t* pixels = image.index8_pixels() ? image.index8_pixels() : &no_index8_pixel;
        if (slot.function)
            vt_slot_function<VT_Action::Draw_DCI_Index8_Image>(slot)(slot.renderer, &rendition, &start, &end, row_step,
                                                                     pixels);
    } else {
        const Action_Slot& slot = renderer_->actions[VT_Action::Draw_DCI_RGB32_Image];
        const VT_RGB32* pixels = image.rgb32_pixels() ? image.rgb32_pixels() : &no_rgb32_pixel;
        if (slot.function)
            vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot)(slot.renderer, &rendition, &start, &end, row_step,
                                                                    pixels, 0, &host_packing);
    }
}

}  // namespace vexa_draw
