// Two renderers, each on an output device of its own, share one mask cache:
// the second adopts the cache the first published through "Mask Cache", so a
// clip mask the first built serves the second too. Prints what each step
// did and the two windows side by side as maps ('.' clipped away, 'o' drawn).
//
//   shared_mask_cache [MODULE]

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "vexa/vexa.h"

// The folder of tarnwick10.vxm: examples/CMakeLists.txt takes it from the
// CMake package; with pkg-config, give
// -DVEXA10_MODULE_DIR="\"$(pkg-config --variable=moduledir vexa10)\"".
#ifndef VEXA10_MODULE_DIR
#error "VEXA10_MODULE_DIR is not defined: pass -DVEXA10_MODULE_DIR=\"$(pkg-config --variable=moduledir vexa10)\""
#endif

namespace {

// Renderers that share a cache must have windows of one size: a mask is
// built for the window of the renderer that builds it.
constexpr int Width = 8;
constexpr int Height = 6;
constexpr VT_RGB32 Background{0, 0, 0, 255};
constexpr VT_RGB32 Color{40, 160, 240, 255};

struct Chain {
    VT_Counted_Pointer<VT_Output_Device> device;
    VT_Counted_Pointer<VT_Renderer_Data> renderer;
};

// An output device with a cleared buffer, and the module's renderer on it.
Chain make_chain(const VT_Module& module, VT_Driver_Data& driver) {
    Chain chain;
    chain.device.assign(VT_Output_Device::create(&driver, Width, Height, VT_Color_System{1}, true));
    if (!chain.device) return chain;
    VT_Image& buffer = chain.device->buffer();
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) std::memcpy(buffer.rows[y] + 4 * x, &Background, 4);
    VT_Renderer_Data* below = chain.device.get();
    chain.renderer.assign(module.renderer_entry()(&below));
    return chain;
}

// Sets one of the renderer's own options in both of its tables; false when
// the library had no storage for the value.
bool set_option(VT_Renderer_Data& renderer, const char16_t* name, const VT_Option_Value& value) {
    const bool set = renderer.options.find(name)->set(value);
    return renderer.current_options.find(name)->set(value) && set;
}

// Storage the library could not find ends the program with a line and exit
// 3: a picture that lacks part of what it was asked to show is not printed.
int out_of_memory(const char* what) {
    std::fprintf(stderr, "shared_mask_cache: not enough memory %s\n", what);
    return 3;
}

void* mask_cache_of(const VT_Renderer_Data& renderer) {
    return renderer.current_options.find(u"Mask Cache")->value().as_pointer();
}

// Draws the whole window in one colour through `clip`; returns how many
// objects the host library allocated meanwhile (a new mask takes some).
std::int64_t draw_clipped(const VT_Renderer_Data& renderer, const VT_Contour_Set& clip) {
    VT_Rendition rendition;
    rendition.clip_contours = clip;
    VT_RGB32 pixels[Height][Width];
    for (auto& row : pixels)
        for (VT_RGB32& pixel : row) pixel = Color;
    const VT_DCI_Point start{0, Height - 1}, end{Width - 1, 0};
    const VT_Packing packing{{0, 1, 2, 3}};
    const Action_Slot& slot = renderer.actions[VT_Action::Draw_DCI_RGB32_Image];
    const std::int64_t before = VX_Allocation_Statistics().allocations;
    vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot)(slot.renderer, &rendition, &start, &end, sizeof pixels[0],
                                                            pixels[0], 0, &packing);
    return VX_Allocation_Statistics().allocations - before;
}

char classify(const std::uint8_t* pixel) {
    if (std::memcmp(pixel, &Background, 4) == 0) return '.';
    if (std::memcmp(pixel, &Color, 4) == 0) return 'o';
    return '?';
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : VEXA10_MODULE_DIR "/tarnwick10.vxm";
    std::string error;
    const std::unique_ptr<VT_Module> module = VT_Module::open(path, error);
    if (!module) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    VT_Counted_Pointer<VT_Driver_Data> driver(new VT_Driver_Data);
    if (!driver ||
        driver->options.add(VT_Option(u"Color System", VT_Option_Enum::Renderer, std::int32_t{1}))->value().refused())
        return out_of_memory("for the driver");

    Chain first = make_chain(*module, *driver);
    Chain second = make_chain(*module, *driver);
    if (!first.renderer || !second.renderer) return out_of_memory("for the chains");

    // The first renderer, established with "Use Mask" on and no cache named,
    // makes a cache and publishes it as its "Mask Cache".
    if (!set_option(*first.renderer, u"Use Mask", VT_Option_Value(true))) return out_of_memory("for the option");
    first.renderer->establish();
    void* cache = mask_cache_of(*first.renderer);
    std::printf("first renderer published a mask cache: %s\n", cache ? "yes" : "no");

    // The second is handed that cache before it establishes, and adopts it.
    // It is handed the first renderer's option value itself, which holds the
    // cache as a counted object of its type: a plain pointer to it would be
    // ignored, since the module never trusts what an untyped pointer names.
    if (!set_option(*second.renderer, u"Use Mask", VT_Option_Value(true)) ||
        !set_option(*second.renderer, u"Mask Cache", first.renderer->current_options.find(u"Mask Cache")->value()))
        return out_of_memory("for the options");
    second.renderer->establish();
    std::printf("second renderer uses the same cache: %s\n", mask_cache_of(*second.renderer) == cache ? "yes" : "no");

    // A triangle clip, one contour data object for both renderers: masks are
    // keyed by that object, so the second finds the mask the first built.
    // Establishing empties the cache, so both establish before drawing.
    VT_Counted_Pointer<VT_Contour_Data> triangle(new VT_Contour_Data);
    if (!triangle) return out_of_memory("for the clip");
    triangle->contours = {{{0, 0}, {8, 0}, {0, 6}}};
    const VT_Contour_Set clip(triangle.get());
    std::printf("first draw built a mask: %s\n", draw_clipped(*first.renderer, clip) > 0 ? "yes" : "no");
    std::printf("second draw allocated nothing: %s\n", draw_clipped(*second.renderer, clip) == 0 ? "yes" : "no");
    // An image whose clip mask could not be made is left undrawn, never
    // drawn unclipped, and its chain records it.
    if (first.renderer->storage_losses_all() != 0 || second.renderer->storage_losses_all() != 0)
        return out_of_memory("for a clip mask");

    for (int y = Height - 1; y >= 0; --y) {
        for (int x = 0; x < Width; ++x) std::putchar(classify(first.device->buffer().rows[y] + 4 * x));
        std::printf("  ");
        for (int x = 0; x < Width; ++x) std::putchar(classify(second.device->buffer().rows[y] + 4 * x));
        std::putchar('\n');
    }

    // Each renderer releases its reference on the cache; the last one
    // deletes it with its masks.
    first.renderer.reset();
    second.renderer.reset();
    return 0;
}
