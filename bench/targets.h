#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "module/renderer.h"
#include "test_images.h"
#include "vexa/loader.h"
#include "vexa/vexa.h"

// The renderer chains the benchmarks draw through, built once each on first
// use and kept for the whole run.
namespace tarnwick_bench {

using tarnwick::CTarnwick;

// The bottom of a chain that does nothing with the images it is given: the
// next renderer of the forwarders, so that only their own work is timed.
class Null_Renderer final : public VT_Renderer_Data {
public:
    // One image a renderer above handed on: its corners.
    struct Call {
        VT_DCI_Point start;
        VT_DCI_Point end;
    };

    Null_Renderer(VT_Driver_Data* driver, VT_Int_XY window, VT_Color_System system);
    VT_Counted* clone() const override { return nullptr; }

    // While `into` is not null, every image given is appended to it as well
    // (for set-up only: the timed loops run with the actions that do nothing).
    void record_calls(std::vector<Call>* into);
    std::vector<Call>* recording = nullptr;
};

// A CTarnwick established on an output device of the image's size that
// publishes its colour buffer (indexed for Index8, 32-bit for RGB32), with
// "Use Mask" on and, at the head of its mask cache, a window-sized mask
// holding clip_pattern(size), the mask of the contours of `clipped`; it
// draws on the calling thread alone.
struct Buffer_Target {
    VT_Counted_Pointer<VT_Driver_Data> driver;
    VT_Counted_Pointer<VT_Output_Device> device;
    VT_Counted_Pointer<CTarnwick> renderer;
    VT_Rendition clipped;

    VT_Image& buffer() const noexcept { return device->buffer(); }
    const Frame_Buffer_Mask& mask() const noexcept { return *renderer->mask_cache->head; }
};
Buffer_Target& buffer_target(Image_Size size, Pixel_Kind kind);

// A CTarnwick established in the 32-bit colour system on a Null_Renderer
// that publishes no colour buffer, so every image it is given is forwarded.
struct Forwarding_Target {
    VT_Counted_Pointer<VT_Driver_Data> driver;
    VT_Counted_Pointer<Null_Renderer> next;
    VT_Counted_Pointer<CTarnwick> renderer;
};
Forwarding_Target& forwarding_target();

// The module file opened as a host opens it and its renderer made through
// VX_Renderer and established on an output device of Screen_Size that publishes
// its colour buffer, for drawing through the renderer's action slots.
struct Module_Chain {
    std::unique_ptr<VT_Module> module;  // declared first: closed after the renderer is gone
    VT_Counted_Pointer<VT_Driver_Data> driver;
    VT_Counted_Pointer<VT_Output_Device> device;
    VT_Counted_Pointer<VT_Renderer_Data> renderer;
};
Module_Chain& module_chain(Pixel_Kind kind);

}  // namespace tarnwick_bench
