#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vexa/color.h"
#include "vexa/geometry.h"

// The pixel data the benchmarks draw: deterministic (seeded by size and
// layout), built once per size and layout and kept for the whole run.
namespace tarnwick_bench {

struct Image_Size {
    std::int32_t width;
    std::int32_t height;

    std::int64_t pixels() const noexcept { return std::int64_t{width} * height; }
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// A small tile, a full-HD frame and a large poster.
inline constexpr Image_Size Image_Sizes[] = {{256, 256}, {1920, 1080}, {4096, 4096}};

// The two kinds of image the renderer draws, and the bytes of one pixel.
enum class Pixel_Kind { index8, rgb32 };
inline constexpr std::int64_t pixel_bytes(Pixel_Kind kind) noexcept { return kind == Pixel_Kind::index8 ? 1 : 4; }

// The "Magic Color" default, the transparent Index8 value of every image.
inline constexpr std::int32_t Magic = 245;

// Where the transparent pixels (magic index, alpha 0) of an image lie.
//   scattered    30 % of the pixels, each drawn independently (Index8)
//   mixed        the same for RGB32; of the drawable pixels 4 in 7 have
//                alpha 255 and 3 in 7 an alpha between 1 and 254, so that
//                40 % are opaque, 30 % transparent and 30 % in between
//   opaque       none, every alpha 255 (RGB32)
//   sprite_runs  30 %, in runs along the rows as around and inside sprites:
//                drawable runs of 21 pixels on average, transparent ones of 9
//   long_runs    30 %, in runs of 700 and 300 pixels on average
//   even_runs    as sprite_runs, but every drawable run exactly 21 pixels
//                and every transparent one 9, so that where a run ends is
//                foreseeable: against sprite_runs it shows what the
//                unforeseeable run ends cost a forwarder
enum class Layout { scattered, mixed, opaque, sprite_runs, long_runs, even_runs };
const char* layout_name(Layout layout) noexcept;

// Rows of width pixels, top row first, row step width (or 4 * width) bytes.
const std::vector<std::uint8_t>& index8_image(Image_Size size, Layout layout);
const std::vector<VT_RGB32>& rgb32_image(Image_Size size, Layout layout);

// The screen sprites are drawn on, and where: 4096 top-left corners
// (device points, the sprite's top row at y) spread over the screen, every
// sprite wholly inside it.
inline constexpr Image_Size Screen_Size{1920, 1080};
const std::vector<VT_DCI_Point>& sprite_positions();
// Index n & Sprite_Place_Mask of sprite_positions() is the place of the n-th
// sprite drawn.
inline constexpr std::size_t Sprite_Place_Mask = 4095;

// A 32 x 32 sprite: a disc covering 70 % of the square, transparent around
// it; the RGB32 one has an alpha ramp two pixels wide along its edge.
inline constexpr std::int32_t Sprite_Side = 32;
const std::vector<std::uint8_t>& index8_sprite();
const std::vector<VT_RGB32>& rgb32_sprite();
// The end point of the sprite whose start point is `start`.
inline VT_DCI_Point sprite_end(const VT_DCI_Point& start) noexcept {
    return VT_DCI_Point{start.x + Sprite_Side - 1, start.y - (Sprite_Side - 1)};
}

// One clip-mask row pattern per image size: rows of `width` flags, true
// where a pixel is clipped away, 30 % of them in runs of 24 pixels on
// average between drawn runs of 56.
const std::vector<std::vector<bool>>& clip_pattern(Image_Size size);

// 256 colours, seeded.
const VT_Palette_Entry* palette_entries();

}  // namespace tarnwick_bench
