/*
 * Builds the renderers the benchmarks draw through, each over its own driver with a seeded
 * palette. Set-up runs in a fixed order: driver, then the device or null renderer that takes the
 * drawing, then the renderer on top, then its options. Targets are static and built on first
 * request; a renderer already assigned marks one as finished, so later calls return it with
 * whatever state and pixels earlier benchmarks left. The set-up failures checked here print a
 * message and exit with code 2, so no benchmark runs on a half-built target.
 */
#include "targets.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace tarnwick_bench {

namespace {

void ignore_index8(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*, const VT_DCI_Point*, std::int32_t,
                   const std::uint8_t*) {}
void ignore_rgb32(const VT_Renderer_Data*, const VT_Rendition*, const VT_DCI_Point*, const VT_DCI_Point*, std::int32_t,
                  const VT_RGB32*, std::int32_t, const VT_Packing*) {}

// The downcast holds because only Null_Renderer installs these two handlers, and only with a
// non-null `recording`. The points are copied, since the caller's may not outlive the call.
void record_index8(const VT_Renderer_Data* renderer, const VT_Rendition*, const VT_DCI_Point* start,
                   const VT_DCI_Point* end, std::int32_t, const std::uint8_t*) {
    static_cast<const Null_Renderer*>(renderer)->recording->push_back({*start, *end});
}
void record_rgb32(const VT_Renderer_Data* renderer, const VT_Rendition*, const VT_DCI_Point* start,
                  const VT_DCI_Point* end, std::int32_t, const VT_RGB32*, std::int32_t, const VT_Packing*) {
    static_cast<const Null_Renderer*>(renderer)->recording->push_back({*start, *end});
}

[[noreturn]] void give_up(const std::string& what) {
    std::fprintf(stderr, "benchmark set-up failed: %s\n", what.c_str());
    std::exit(2);
}

template <class T> T* required(T* object, const char* what) {
    if (!object) give_up(what);
    return object;
}

// The device and the "Color System" option both take their number from here, so the two cannot
// disagree for one kind.
std::int32_t color_system_of(Pixel_Kind kind) noexcept { return kind == Pixel_Kind::index8 ? 0 : 1; }

// A driver with "Color System" and a "Palette" of seeded colours.
VT_Driver_Data* make_driver(Pixel_Kind kind) {
    auto* driver = required(new VT_Driver_Data, "driver");
    auto* palette = required(new VT_Palette_Data, "palette");
    for (int i = 0; i < 256; ++i) palette->entries[i] = palette_entries()[i];
    VT_Option palette_option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr));
    palette_option.set(VT_Option_Value(palette));
    driver->options.add(palette_option);
    driver->options.add(VT_Option(u"Color System", VT_Option_Enum::Renderer, color_system_of(kind)));
    return driver;
}

// The option must already exist, as the result of find is used unchecked. It is set before the two
// calls so that both run with the new value.
void establish(VT_Renderer_Data& renderer, bool use_mask) {
    renderer.options.find(u"Use Mask")->set(VT_Option_Value(use_mask));
    renderer.update_current_options();
    renderer.establish_all();
}

// Sets the bits of the mask raster from the pattern, row y of the pattern
// being device row y; the padding bits of each row stay set.
void fill_mask(const Frame_Buffer_Mask& mask, const std::vector<std::vector<bool>>& pattern) {
    const VT_Image& raster = *mask.image;
    for (std::int32_t y = 0; y < raster.height; ++y) {
        std::uint8_t* row = raster.rows[y];
        for (std::int32_t x = 0; x < raster.width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 falls in byte 10 >> 3 = 1, with bit
            // 0x80 >> 2 = 0x20. The pattern must be at least as large as the raster.
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
            row[x >> 3] = pattern[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] ? row[x >> 3] | bit
                                                                                            : row[x >> 3] & ~bit;
        }
    }
}

}  // namespace

Null_Renderer::Null_Renderer(VT_Driver_Data* driver, VT_Int_XY window, VT_Color_System system)
    : VT_Renderer_Data(nullptr) {
    driver_data = driver;
    // Both option sets are filled by hand, because establish is run on the renderer above this one
    // and not on this one.
    for (VT_Renderer_Options* o : {&renderer_options, &current_renderer_options}) {
        o->set_window_size(window);
        o->set_color_system(system);
    }
    record_calls(nullptr);
}

void Null_Renderer::record_calls(std::vector<Call>* into) {
    // Null switches back to the handlers that do nothing. Calls are appended without clearing, and
    // the vector is the caller's, so it must live until recording is switched off or redirected.
    recording = into;
    set_action(VT_Action::Draw_DCI_Index8_Image, into ? vt_action(&record_index8) : vt_action(&ignore_index8), 0);
    set_action(VT_Action::Draw_DCI_RGB32_Image, into ? vt_action(&record_rgb32) : vt_action(&ignore_rgb32), 0);
}

Buffer_Target& buffer_target(Image_Size size, Pixel_Kind kind) {
    static std::map<std::pair<int, int>, Buffer_Target> targets;
    // Packs the size into one int: 1920 x 1080 gives 1920 * 65536 + 1080 = 125830200. Keys stay
    // distinct while heights are below 65536, and the product fits an int while widths are below
    // 32768. References into a std::map survive later insertions, so returned targets stay valid.
    Buffer_Target& target = targets[{size.width * 65536 + size.height, static_cast<int>(kind)}];
    if (target.renderer) return target;
    target.driver.assign(make_driver(kind));
    target.device.assign(required(VT_Output_Device::create(target.driver.get(), size.width, size.height,
                                                           VT_Color_System{color_system_of(kind)}, true),
                                  "output device"));
    VT_Renderer_Data* from = target.device.get();
    target.renderer.assign(required(new CTarnwick(&from), "renderer"));
    // The writer benchmarks time one thread; the thread benchmarks set their
    // own count while they run.
    target.renderer->band_threads = 1;
    establish(*target.renderer, true);
    if (!target.renderer->color_buffer || !target.renderer->mask_cache) give_up("the renderer took no colour buffer");
    // Contours of their own, whose mask's bits are then set to the pattern;
    // the mask stays at the head, where select_mask finds it at once.
    target.clipped.clip_contours = VT_Contour_Set(required(new VT_Contour_Data, "contours"));
    // Fetching makes the mask for the new contours; its bits are overwritten just below, so this
    // has to come first.
    if (!target.renderer->mask_cache->fetch_mask(target.clipped.clip_contours, size.width, size.height, 0, 0))
        give_up("no clip mask could be made");
    fill_mask(target.mask(), clip_pattern(size));
    if (!target.renderer->highlight_palette_ready) target.renderer->build_highlight_palette();
    return target;
}

Forwarding_Target& forwarding_target() {
    static Forwarding_Target target;
    if (target.renderer) return target;
    target.driver.assign(make_driver(Pixel_Kind::rgb32));
    // Has no colour buffer of its own: its image slots ignore or record what is forwarded, so
    // nothing is drawn behind the renderer under test.
    target.next.assign(required(new Null_Renderer(target.driver.get(), {4096, 4096}, VT_Color_System{1}), "next"));
    VT_Renderer_Data* from = target.next.get();
    target.renderer.assign(required(new CTarnwick(&from), "renderer"));
    establish(*target.renderer, false);
    target.renderer->build_highlight_palette();
    return target;
}

Module_Chain& module_chain(Pixel_Kind kind) {
    static std::map<int, Module_Chain> chains;
    // Keyed by kind alone, as the size is always Screen_Size. The SDL sprite and row-loop
    // benchmarks draw into this same device's buffer.
    Module_Chain& chain = chains[static_cast<int>(kind)];
    if (chain.renderer) return chain;
    std::string error;
    chain.module = VT_Module::open(TARNWICK_MODULE_PATH, error);
    if (!chain.module) give_up(error);
    chain.driver.assign(make_driver(kind));
    chain.device.assign(required(VT_Output_Device::create(chain.driver.get(), Screen_Size.width, Screen_Size.height,
                                                          VT_Color_System{color_system_of(kind)}, true),
                                 "output device"));
    VT_Renderer_Data* from = chain.device.get();
    // The renderer comes from the module's own entry point, not from this process's CTarnwick, so
    // calls through its slots run the module file's code.
    chain.renderer.assign(required(chain.module->renderer_entry()(&from), "module renderer"));
    establish(*chain.renderer, false);
    return chain;
}

}  // namespace tarnwick_bench
