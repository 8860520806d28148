#include "vexa_draw/host_chain.h"

#include <cstring>

namespace vexa_draw {
namespace {

// Sets the named option of `table`, entering it when the table lacks it.
template <class T> void enter_option(VT_Option_Table& table, const char16_t* name, T value) {
    if (VT_Option* option = table.find(name))
        option->set(VT_Option_Value(value));
    else
        table.add(VT_Option(name, VT_Option_Enum::Renderer, value));
}

template <class T>
void enter_option_in_both(VT_Renderer_Data& renderer, const char16_t* name, const std::optional<T>& value) {
    if (!value) return;
    enter_option(renderer.options, name, *value);
    enter_option(renderer.current_options, name, *value);
}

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

}  // namespace

std::unique_ptr<Host_Chain> Host_Chain::create(std::unique_ptr<VT_Module> module, const Scene& scene,
                                               std::string& error, Failure& failure) {
    const VX_Renderer_Function make_renderer = module->renderer_entry();
    const std::string module_path = module->path();
    std::unique_ptr<Host_Chain> chain(new Host_Chain(std::move(module)));
    failure = Failure::resources;

    chain->driver_.assign(new VT_Driver_Data);
    VT_Counted_Pointer<VT_Palette_Data> palette(new VT_Palette_Data);
    if (!chain->driver_ || !palette) {
        error = "not enough memory for the driver";
        return nullptr;
    }
    for (int i = 0; i < 256; ++i) palette->entries[i].color = scene.palette[static_cast<std::size_t>(i)];
    VT_Option palette_option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr));
    palette_option.set(VT_Option_Value(palette.get()));
    chain->driver_->options.add(palette_option);
    const std::int32_t color_system_kind = scene.color_system == Color_System::indexed ? 0 : 1;
    chain->driver_->options.add(VT_Option(u"Color System", VT_Option_Enum::Renderer, color_system_kind));

    chain->device_.assign(VT_Output_Device::create(chain->driver_.get(), scene.width, scene.height,
                                                   VT_Color_System{color_system_kind}, scene.color_buffer));
    if (!chain->device_) {
        error = "not enough memory for a " + std::to_string(scene.width) + " x " + std::to_string(scene.height) +
                " output buffer";
        return nullptr;
    }
    clear_buffer(chain->device_->buffer(), scene);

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
    chain->renderer_.assign(make_renderer(&from));
    if (!chain->renderer_) {
        failure = Failure::module;
        error = module_path + ": VX_Renderer made no renderer";
        return nullptr;
    }
    chain->set_options(scene.options);
    chain->renderer_->establish();
    return chain;
}

Host_Chain::~Host_Chain() {
    renderer_.reset();
    clips_.clear();
    device_.reset();
    driver_.reset();
}

void Host_Chain::set_options(const Renderer_Settings& settings) {
    VT_Renderer_Data& renderer = *renderer_;
    enter_option_in_both(renderer, u"Magic Color", settings.magic_color);
    enter_option_in_both(renderer, u"Use Mask", settings.use_mask);
    enter_option_in_both(renderer, u"Intercept Textures", settings.intercept_textures);
    enter_option_in_both(renderer, u"As Opaque", settings.as_opaque);
    // Another party's option, which the module only looks for in `options`.
    if (settings.zolt_magic_color) enter_option(renderer.options, u"ZOLT Magic color", *settings.zolt_magic_color);
}

void Host_Chain::establish(const Renderer_Settings& settings) {
    set_options(settings);
    renderer_->establish();
}

void Host_Chain::draw_image(const Image_Draw& image) {
    VT_Rendition rendition;
    rendition.highlight_mode = image.highlight_mode;
    if (image.clip) {
        const auto clip = clips_.find(*image.clip);
        if (clip != clips_.end()) rendition.clip_contours = clip->second;
    }
    const VT_DCI_Point start = image.start;
    const VT_DCI_Point end = image.end();
    const std::int32_t row_step = image.row_step();
    // A slot without a function has nothing to call.
    if (image.kind == Image_Kind::index8) {
        const Action_Slot& slot = renderer_->actions[VT_Action::Draw_DCI_Index8_Image];
        const std::uint8_t* pixels = image.index8.empty() ? &no_index8_pixel : image.index8.data();
        if (slot.function)
            vt_slot_function<VT_Action::Draw_DCI_Index8_Image>(slot)(slot.renderer, &rendition, &start, &end, row_step,
                                                                     pixels);
    } else {
        const Action_Slot& slot = renderer_->actions[VT_Action::Draw_DCI_RGB32_Image];
        const VT_RGB32* pixels = image.rgb32.empty() ? &no_rgb32_pixel : image.rgb32.data();
        if (slot.function)
            vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot)(slot.renderer, &rendition, &start, &end, row_step,
                                                                    pixels, 0, &host_packing);
    }
}

}  // namespace vexa_draw
