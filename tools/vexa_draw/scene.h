#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexa/color.h"
#include "vexa/geometry.h"

namespace vexa_draw {

enum class Color_System { indexed, rgb32 };

// Renderer options a scene sets; only those given are set.
struct Renderer_Settings {
    std::optional<std::int32_t> magic_color;  // "Magic Color"
    std::optional<bool> use_mask;  // "Use Mask"
    std::optional<bool> intercept_textures;  // "Intercept Textures"
    std::optional<bool> as_opaque;  // "As Opaque"
    std::optional<bool> zolt_magic_color;  // "ZOLT Magic color", entered in `options` only
};

struct Clip_Point {
    double x;
    double y;
};

// Closed contours in device coordinates, each of at least three points.
using Clip_Contours = std::vector<std::vector<Clip_Point>>;

// Everything a scene holds besides its draws: read in full before drawing.
struct Scene {
    std::int32_t width = 0;
    std::int32_t height = 0;
    Color_System color_system = Color_System::rgb32;
    std::array<VT_RGB32, 256> palette{};
    bool color_buffer = true;
    std::uint8_t clear_index = 0;  // indexed
    VT_RGB32 clear_color{0, 0, 0, 255};  // rgb32
    Renderer_Settings options;
    std::map<std::string, Clip_Contours> clips;
};

enum class Image_Kind { index8, rgb32 };

// The pixels of a PNG file as an image of one kind, decoded once and shared
// by every draw that names the file.
struct Png_Pixels {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::unique_ptr<std::uint8_t[]> index8;  // index8: width x height indices, top row first
    std::unique_ptr<VT_RGB32[]> rgb32;  // rgb32: width x height pixels, top row first
};

// One image draw, its rows stored one after the other, first row first.
// The reader guarantees that the end point and the row step fit in 32 bits.
struct Image_Draw {
    Image_Kind kind = Image_Kind::index8;
    VT_DCI_Point start{0, 0};
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int32_t highlight_mode = 64;
    std::optional<std::string> clip;
    std::vector<std::uint8_t> index8;  // width x height indices, read from the scene
    std::vector<VT_RGB32> rgb32;  // width x height pixels, read from the scene
    std::shared_ptr<const Png_Pixels> png;  // a "png" or "png_index8" draw's pixels; the rows above stay empty

    // The image's first pixel, wherever its pixels are kept; null when it
    // has none.
    const std::uint8_t* index8_pixels() const noexcept {
        return png ? png->index8.get() : index8.empty() ? nullptr : index8.data();
    }
    const VT_RGB32* rgb32_pixels() const noexcept {
        return png ? png->rgb32.get() : rgb32.empty() ? nullptr : rgb32.data();
    }

    VT_DCI_Point end() const noexcept {
        return {static_cast<std::int32_t>(start.x + width - 1), static_cast<std::int32_t>(start.y - height + 1)};
    }
    std::int32_t row_step() const noexcept {
        return static_cast<std::int32_t>(kind == Image_Kind::rgb32 ? 4 * width : width);
    }
};

// Receives the draws of a scene in order, as the reader completes each one.
class Draw_Sink {
public:
    virtual ~Draw_Sink() = default;
    virtual void draw_image(const Image_Draw& image) = 0;
    virtual void establish(const Renderer_Settings& settings) = 0;
};

}  // namespace vexa_draw
