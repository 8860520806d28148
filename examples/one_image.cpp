// Draws one RGB32 image and one Index8 image through the tarnwick10 renderer
// module into a 6 x 2 window of the 32-bit colour system, then prints the
// window's pixels, highest row first.
//
//   one_image [MODULE]   (default: the module installed with the library)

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

// Storage the library could not find ends the program with a line and exit
// 3: a picture that lacks part of what it was asked to show is not printed.
int out_of_memory(const char* what) {
    std::fprintf(stderr, "one_image: not enough memory %s\n", what);
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    // 1. Open the module file and find its one export, VX_Renderer.
    const std::string path = argc > 1 ? argv[1] : VEXA10_MODULE_DIR "/tarnwick10.vxm";
    std::string error;
    const std::unique_ptr<VT_Module> module = VT_Module::open(path, error);
    if (!module) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    // 2. The driver holds the chain-wide options: the palette and the colour
    //    system (0 indexed, 1 the 32-bit one). Counted objects are held
    //    through VT_Counted_Pointer and deleted with their last reference.
    VT_Counted_Pointer<VT_Driver_Data> driver(new VT_Driver_Data);
    VT_Counted_Pointer<VT_Palette_Data> palette(new VT_Palette_Data);
    if (!driver || !palette) return out_of_memory("for the driver");
    for (int i = 0; i < 216; ++i) {  // a 6 x 6 x 6 colour cube: index 36r + 6g + b
        const auto level = [](int step) { return static_cast<std::uint8_t>(51 * step); };
        palette->entries[i].color = VT_RGB32{level(i / 36), level(i / 6 % 6), level(i % 6), 255};
    }
    //    set answers false, and an added option's value says refused(),
    //    when the library had no storage for the value.
    VT_Option palette_option(u"Palette", VT_Option_Enum::Renderer, static_cast<void*>(nullptr));
    if (!palette_option.set(VT_Option_Value(palette.get())))  // the value holds a reference on the palette
        return out_of_memory("for the palette option");
    driver->options.add(palette_option);
    if (driver->options.add(VT_Option(u"Color System", VT_Option_Enum::Renderer, std::int32_t{1}))->value().refused())
        return out_of_memory("for the colour system option");

    // 3. The output device is the bottom of the chain: a 6 x 2 buffer that it
    //    publishes as "Color Buffer", so the module can write into it.
    VT_Counted_Pointer<VT_Output_Device> device(VT_Output_Device::create(driver.get(), 6, 2, VT_Color_System{1}, true));
    if (!device) return out_of_memory("for the output device");
    const VT_RGB32 background{0, 0, 96, 255};
    VT_Image& buffer = device->buffer();
    for (int y = 0; y < buffer.height; ++y)
        for (int x = 0; x < buffer.width; ++x) std::memcpy(buffer.rows[y] + 4 * x, &background, 4);

    // 4. Make the renderer on top of the device and establish it: it reads
    //    its options and the device's output state and fills its actions.
    VT_Renderer_Data* below = device.get();
    VT_Counted_Pointer<VT_Renderer_Data> renderer(module->renderer_entry()(&below));
    if (!renderer) {
        std::fprintf(stderr, "%s: VX_Renderer made no renderer\n", path.c_str());
        return 1;
    }
    renderer->establish();

    // 5. Draw through the renderer's own DCI image actions. Device rows grow
    //    upward: the start point is the image's top left pixel, the end point
    //    its bottom right one, and each image row lies row_step bytes after
    //    the one above it.
    const VT_Rendition plain;  // highlight_mode 64 (plain), no clip
    const VT_RGB32 rgb32[3] = {{255, 255, 255, 128}, {255, 0, 0, 255}, {9, 9, 9, 0}};
    const VT_DCI_Point rgb32_start{0, 1}, rgb32_end{2, 1};
    const VT_Packing packing{{0, 1, 2, 3}};
    const Action_Slot& rgb32_slot = renderer->actions[VT_Action::Draw_DCI_RGB32_Image];
    vt_slot_function<VT_Action::Draw_DCI_RGB32_Image>(rgb32_slot)(rgb32_slot.renderer, &plain, &rgb32_start, &rgb32_end,
                                                                  sizeof rgb32, rgb32, 0, &packing);

    // Index 245, the default "Magic Color", is transparent.
    const std::uint8_t index8[2][3] = {{180, 245, 30}, {245, 30, 180}};
    const VT_DCI_Point index8_start{3, 1}, index8_end{5, 0};
    const Action_Slot& index8_slot = renderer->actions[VT_Action::Draw_DCI_Index8_Image];
    vt_slot_function<VT_Action::Draw_DCI_Index8_Image>(index8_slot)(index8_slot.renderer, &plain, &index8_start,
                                                                    &index8_end, sizeof index8[0], index8[0]);

    // 6. Ask the chain whether it left anything undrawn for lack of storage
    //    (an image whose clip mask could not be made, say), then read the
    //    buffer: rows[y] is device row y, four bytes a pixel.
    if (renderer->storage_losses_all() != 0) return out_of_memory("to draw every image");
    for (int y = buffer.height - 1; y >= 0; --y) {
        for (int x = 0; x < buffer.width; ++x) {
            const std::uint8_t* p = buffer.rows[y] + 4 * x;
            std::printf("%s%3d,%3d,%3d,%3d", x ? "  " : "", p[0], p[1], p[2], p[3]);
        }
        std::printf("\n");
    }

    // 7. Tear down: the renderer first, then the device and the driver; the
    //    module closes when `module` goes, after everything it made.
    renderer.reset();
    device.reset();
    driver.reset();
    return 0;
}
