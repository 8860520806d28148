// Draws a 12 x 12 RGB32 image highlighted through a clip with a hole into a
// window of the 32-bit colour system with "Use Mask" on, then prints the
// window as a map, highest row first:
//   .  left alone (clipped away)
//   o  drawn as given
//   #  drawn in inverted colours (a pixel of the highlight pattern)
//
//   clipped_highlighted_scene [MODULE]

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

constexpr int Size = 12;
constexpr VT_RGB32 Background{0, 0, 0, 255};
constexpr VT_RGB32 Color{200, 100, 50, 255};

// The driver: here only the 32-bit colour system. A chain that draws Index8
// images also needs "Palette" (see one_image.cpp).
VT_Counted_Pointer<VT_Driver_Data> make_driver() {
    VT_Counted_Pointer<VT_Driver_Data> driver(new VT_Driver_Data);
    if (driver &&
        driver->options.add(VT_Option(u"Color System", VT_Option_Enum::Renderer, std::int32_t{1}))->value().refused())
        driver.reset();
    return driver;
}

// Sets one of the renderer's own options. The renderer reads the current
// table when it establishes, so a host sets both tables. False when the
// library had no storage for the value.
bool set_option(VT_Renderer_Data& renderer, const char16_t* name, bool value) {
    const bool set = renderer.options.find(name)->set(VT_Option_Value(value));
    return renderer.current_options.find(name)->set(VT_Option_Value(value)) && set;
}

// Storage the library could not find ends the program with a line and exit
// 3: a picture that lacks part of what it was asked to show is not printed.
int out_of_memory(const char* what) {
    std::fprintf(stderr, "clipped_highlighted_scene: not enough memory %s\n", what);
    return 3;
}

char classify(const std::uint8_t* pixel) {
    if (std::memcmp(pixel, &Background, 4) == 0) return '.';
    if (std::memcmp(pixel, &Color, 4) == 0) return 'o';
    const VT_RGB32 inverted{255 - Color.r, 255 - Color.g, 255 - Color.b, Color.a};
    if (std::memcmp(pixel, &inverted, 4) == 0) return '#';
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
    VT_Counted_Pointer<VT_Driver_Data> driver = make_driver();
    if (!driver) return out_of_memory("for the driver");
    VT_Counted_Pointer<VT_Output_Device> device(
        VT_Output_Device::create(driver.get(), Size, Size, VT_Color_System{1}, true));
    if (!device) return out_of_memory("for the output device");
    VT_Image& buffer = device->buffer();
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) std::memcpy(buffer.rows[y] + 4 * x, &Background, 4);

    VT_Renderer_Data* below = device.get();
    VT_Counted_Pointer<VT_Renderer_Data> renderer(module->renderer_entry()(&below));
    if (!renderer) {
        std::fprintf(stderr, "%s: VX_Renderer made no renderer\n", path.c_str());
        return 1;
    }
    // Clip masks are built and kept only with "Use Mask" on.
    if (!set_option(*renderer, u"Use Mask", true)) return out_of_memory("for the option");
    renderer->establish();

    // The clip: a square from (1, 1) to (11, 11) with a square hole from
    // (4, 4) to (8, 8). The hole runs the other way round, so its winding
    // number is 0. A pixel is inside when its centre (x + 0.5, y + 0.5) is.
    VT_Counted_Pointer<VT_Contour_Data> contours(new VT_Contour_Data);
    if (!contours) return out_of_memory("for the clip");
    contours->contours = {{{1, 1}, {11, 1}, {11, 11}, {1, 11}}, {{4, 4}, {4, 8}, {8, 8}, {8, 4}}};
    VT_Rendition rendition;
    rendition.clip_contours = VT_Contour_Set(contours.get());
    rendition.highlight_mode = 1;  // anything but 64 draws highlighted

    // One image over the whole window: its top left pixel is (0, 11).
    VT_RGB32 pixels[Size][Size];
    for (auto& row : pixels)
        for (VT_RGB32& pixel : row) pixel = Color;
    const VT_DCI_Point start{0, Size - 1}, end{Size - 1, 0};
    const VT_Packing packing{{0, 1, 2, 3}};
    const Action_Slot& slot = renderer->actions[VT_Action::Draw_DCI_RGB32_Image];
    vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(slot)(slot.renderer, &rendition, &start, &end, sizeof pixels[0],
                                                            pixels[0], 0, &packing);

    // An image whose clip mask could not be made is left undrawn, never
    // drawn unclipped, and the chain records it.
    if (renderer->storage_losses_all() != 0) return out_of_memory("for the clip mask");

    for (int y = Size - 1; y >= 0; --y) {
        for (int x = 0; x < Size; ++x) std::putchar(classify(buffer.rows[y] + 4 * x));
        std::putchar('\n');
    }
    renderer.reset();
    device.reset();
    return 0;
}
