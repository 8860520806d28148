#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/call_log.h"
#include "vexa/vexa.h"

// A plain per-pixel model of the drawing rules, written from the rules
// themselves and sharing no code with the renderer, for tests and fuzzers to
// compare the renderer with.
namespace tarnwick_test {

// An image as the host passes it. Pixel (k, i) of image row k lies at
// pixels + k * row_step + i * pixel size.
struct Image_Arguments {
    VT_DCI_Point start{};
    VT_DCI_Point end{};
    std::int32_t row_step = 0;
    const void* pixels = nullptr;

    std::int64_t width() const noexcept { return std::int64_t{end.x} - start.x + 1; }
    std::int64_t height() const noexcept { return std::int64_t{start.y} - end.y + 1; }
};

// Where a model writer draws: row y of the colour buffer at rows[y], each
// holding `columns` whole pixels of the writer's size.
struct Model_Target {
    std::vector<std::uint8_t*> rows;
    std::int64_t columns = 0;
};

// A 1-bit clip mask: bit x of row y is bit 7 - x % 8 of rows[y][x / 8]; set
// means clipped away.
struct Model_Mask {
    std::vector<const std::uint8_t*> rows;
    std::int64_t width = 0;
    std::int64_t height = 0;

    bool bit(std::int64_t x, std::int64_t y) const noexcept {
        return (rows[static_cast<std::size_t>(y)][x >> 3] & (0x80u >> (x & 7))) != 0;
    }
};

enum class Pixel_Kind { index8, rgb32 };

// A colour-buffer writer by the rule it draws with: the kind of pixels it
// writes, and whether a clip mask and the highlight pattern apply.
struct Writer_Rule {
    Pixel_Kind kind = Pixel_Kind::index8;
    bool masked = false;
    bool highlighted = false;

    friend constexpr bool operator==(Writer_Rule, Writer_Rule) = default;
};

// The eight writer rules: Index8 plain, highlighted, masked, masked and
// highlighted, then the same for RGB32.
inline constexpr Writer_Rule Writer_Rules[] = {
    {Pixel_Kind::index8, false, false}, {Pixel_Kind::index8, false, true}, {Pixel_Kind::index8, true, false},
    {Pixel_Kind::index8, true, true},   {Pixel_Kind::rgb32, false, false}, {Pixel_Kind::rgb32, false, true},
    {Pixel_Kind::rgb32, true, false},   {Pixel_Kind::rgb32, true, true},
};

inline bool writes_rgb32(Writer_Rule rule) noexcept { return rule.kind == Pixel_Kind::rgb32; }
// "index8", "rgb32_masked_highlighted" and so on.
std::string writer_name(Writer_Rule rule);

struct Writer_Settings {
    std::int32_t magic = 245;
    const std::uint8_t* highlight_palette = nullptr;  // 256 entries
    VT_DCI_Point pattern_origin{};
};

// Draws the image into `target` by `rule`, pixel by pixel: only pixels
// inside the target (and, masked, inside the mask) are stored, each as if
// the whole image were drawn.
void model_write(Writer_Rule rule, const Image_Arguments& image, const Writer_Settings& settings,
                 const Model_Target& target, const Model_Mask* mask);

// What `rule` leaves in one destination pixel holding `destination` for the
// source pixel `source`: an index, or an RGB32 pixel as its four bytes
// little-endian (r lowest). `pattern` says whether the pixel lies on the
// highlight pattern, `clipped` whether its mask bit is set (read by the
// masked rules only); `palette` is the highlight palette.
std::uint32_t model_pixel(Writer_Rule rule, std::uint32_t source, std::uint32_t destination, bool pattern, bool clipped,
                          std::int32_t magic, const std::uint8_t* palette) noexcept;

// The alpha rule of plain RGB32 drawing, for one pixel.
VT_RGB32 model_blend(VT_RGB32 destination, VT_RGB32 source) noexcept;
// A highlighted RGB32 pixel: its colour bytes complemented, its alpha kept.
VT_RGB32 model_complement(VT_RGB32 pixel) noexcept;
// Whether device pixel (column phase c, row phase r) lies on the highlight
// pattern: the two diagonals of a 32 x 32 tile.
bool model_pattern_pixel(std::uint32_t row_phase, std::uint32_t column_phase) noexcept;

// A forwarder by the rule it passes images on with.
struct Forward_Rule {
    Pixel_Kind kind = Pixel_Kind::index8;
    bool highlighted = false;

    friend constexpr bool operator==(Forward_Rule, Forward_Rule) = default;
};

// Appends to `log` the calls a forwarder makes for `image`: runs of drawable
// pixels in row order, left to right, highlighted rows in segments of 2048
// pixels that no run crosses, and the whole-image call of plain RGB32
// forwarding.
void model_forward(Forward_Rule rule, const Image_Arguments& image, std::int32_t magic,
                   const std::uint8_t* highlight_palette, bool as_opaque, Call_Log& log);
// Appends the call that passes `image` on unchanged.
void model_pass_on(int slot, const Image_Arguments& image, std::int32_t count, const VT_Packing* packing,
                   Call_Log& log);

}  // namespace tarnwick_test
