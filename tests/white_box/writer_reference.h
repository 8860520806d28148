#pragma once

// White-box helpers for the colour-buffer writers: colour buffers and mask
// rasters over storage fenced with guard bytes, a renderer rig, and what
// each writer must leave in a whole colour buffer, pixel by pixel by the
// rules of the reference model (which shares no code with the writers).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "module/renderer.h"
#include "raster/image_requests.h"
#include "support/little_endian.h"
#include "support/pixel_text.h"
#include "support/recording_renderer.h"
#include "support/reference_model.h"
#include "vexa/vexa.h"

namespace tarnwick_test {

using tarnwick::CTarnwick;
using tarnwick::Mask_Cache_Data;

inline int pixel_bytes(Writer_Rule w) { return writes_rgb32(w) ? 4 : 1; }

// The writer rules without a mask, or with one.
inline std::vector<Writer_Rule> writer_rules(bool masked) {
    std::vector<Writer_Rule> rules;
    for (const Writer_Rule w : Writer_Rules)
        if (w.masked == masked) rules.push_back(w);
    return rules;
}

// ---------------------------------------------------------------------------
// Pixels

// A VT_RGB32 as the 32-bit value of its four bytes, byte 0 lowest.
inline std::uint32_t pack(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t alpha) {
    return std::uint32_t{b0} | std::uint32_t{b1} << 8 | std::uint32_t{b2} << 16 | std::uint32_t{alpha} << 24;
}
inline std::uint32_t pack(VT_RGB32 p) { return pack(p.r, p.g, p.b, p.a); }
inline VT_RGB32 unpack(std::uint32_t v) {
    return VT_RGB32{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                    static_cast<std::uint8_t>(v >> 24)};
}
inline std::uint8_t byte_of(std::uint32_t v, int k) { return static_cast<std::uint8_t>(v >> (8 * k)); }

// Deterministic scrambled values for test content.
inline std::uint32_t scramble(std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0) {
    std::uint64_t h =
        a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full ^ c * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

// An RGB32 test colour whose alpha is drawn from 0, 255 and values between,
// so every case of the alpha rule turns up.
inline std::uint32_t test_rgb32(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    static constexpr std::uint8_t alphas[] = {0, 255, 128, 1, 254, 77, 255, 200};
    const std::uint32_t h = scramble(a, b, c);
    return (h & 0x00FFFFFFu) | std::uint32_t{alphas[(h >> 24) & 7u]} << 24;
}

// `count` source pixels of `bytes` bytes each (an index, or a packed
// VT_RGB32) one after another; pixel p is value(p).
inline std::vector<std::uint8_t> source_bytes(std::size_t count, int bytes,
                                              const std::function<std::uint32_t(std::size_t)>& value) {
    std::vector<std::uint8_t> out(count * static_cast<std::size_t>(bytes));
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint32_t v = value(p);
        store_little_endian(out.data() + p * static_cast<std::size_t>(bytes), v, static_cast<std::size_t>(bytes));
    }
    return out;
}

// ---------------------------------------------------------------------------
// The rules, pixel by pixel

// Image pixel i of image row k is on the pattern when its column phase and
// row phase are on it. The column phase starts at the origin's x on every row
// and goes up by one per pixel; the row phase starts at the origin's y and
// goes down by one per row; both are taken modulo 32.
inline bool on_pattern(VT_DCI_Point origin, std::int64_t i, std::int64_t k) {
    return model_pattern_pixel(static_cast<std::uint32_t>(std::int64_t{origin.y} - k) & 31u,
                               static_cast<std::uint32_t>(std::int64_t{origin.x} + i) & 31u);
}

// The highlight palette the tests give the renderer: every index maps
// elsewhere, so a palette store shows.
inline std::uint8_t test_palette_entry(int v) { return static_cast<std::uint8_t>(v ^ 0xA3); }
inline const std::uint8_t* test_palette() {
    static const auto table = [] {
        std::array<std::uint8_t, 256> t{};
        for (int v = 0; v < 256; ++v) t[static_cast<std::size_t>(v)] = test_palette_entry(v);
        return t;
    }();
    return table.data();
}

// One draw call as the reference sees it. Image row k is device row
// start.y - k and starts row_step * k bytes after pixels; its pixel i is
// device column start.x + i.
struct Reference_Draw {
    Writer_Rule writer{};
    VT_DCI_Point start{0, 0};
    VT_DCI_Point end{0, 0};
    std::int32_t row_step = 0;
    const void* pixels = nullptr;
    VT_DCI_Point origin{0, 0};  // pattern origin
    std::int32_t magic = 245;
    const std::uint8_t* palette = test_palette();
    // The mask bit of device pixel (x, y); only read for masked writers.
    std::function<bool(std::int64_t, std::int64_t)> mask_bit;

    bool covers(std::int64_t x, std::int64_t y) const {
        return x >= start.x && x <= end.x && y <= start.y && y >= end.y;
    }
    // The value device pixel (x, y) ends with when it held d and the writer
    // may store into it.
    std::uint32_t apply(std::int64_t x, std::int64_t y, std::uint32_t d) const {
        if (!covers(x, y)) return d;
        const std::int64_t k = std::int64_t{start.y} - y;
        const std::int64_t i = x - start.x;
        const int bytes = pixel_bytes(writer);
        // Address arithmetic in integers: the far-source cases place pixels
        // far before the bytes actually read.
        const std::uintptr_t at =
            reinterpret_cast<std::uintptr_t>(pixels) + static_cast<std::uintptr_t>(k * row_step + i * bytes);
        const std::uint32_t v = load_little_endian(reinterpret_cast<const void*>(at), static_cast<std::size_t>(bytes));
        const bool masked = writer.masked && mask_bit(x, y);
        return model_pixel(writer, v, d, on_pattern(origin, i, k), masked, magic, palette);
    }
};

// A reference of a draw with the start point as pattern origin.
inline Reference_Draw reference_draw(Writer_Rule w, VT_DCI_Point start, VT_DCI_Point end, std::int32_t row_step,
                                     const void* pixels) {
    Reference_Draw r;
    r.writer = w;
    r.start = start;
    r.end = end;
    r.origin = start;
    r.row_step = row_step;
    r.pixels = pixels;
    return r;
}

// ---------------------------------------------------------------------------
// Colour buffers

inline constexpr std::uint8_t Guard_Byte = 0xA5;

// A colour buffer of width x height pixels of bits_per_pixel bits over
// storage the test owns: guard bytes before and after, padding bytes at the
// end of every row, all holding Guard_Byte. Rows are stored highest first
// (positive row_bytes) or lowest first (negative row_bytes).
class Guarded_Image {
public:
    Guarded_Image(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel, bool highest_first = true,
                  std::int32_t padding = 3, std::int32_t guard = 64)
        : width_(width),
          height_(height),
          row_length_(static_cast<std::size_t>(width) * static_cast<std::size_t>(bits_per_pixel) / 8),
          stride_(row_length_ + static_cast<std::size_t>(padding)),
          guard_(static_cast<std::size_t>(guard)),
          storage_(2 * guard_ + stride_ * static_cast<std::size_t>(height), Guard_Byte) {
        const std::size_t highest =
            highest_first ? guard_ : guard_ + stride_ * static_cast<std::size_t>(height > 0 ? height - 1 : 0);
        const std::int32_t row_bytes = static_cast<std::int32_t>(highest_first ? stride_ : -stride_);
        image_.assign(VT_Image::create_view(width, height, bits_per_pixel, storage_.data() + highest, row_bytes));
    }

    VT_Image* image() const { return image_.get(); }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    // Byte offset of row y in storage, computed from the layout, not from
    // the image's rows table.
    std::size_t row_offset(std::int32_t y) const {
        return image_->row_bytes > 0 ? guard_ + stride_ * static_cast<std::size_t>(height_ - 1 - y)
                                     : guard_ + stride_ * static_cast<std::size_t>(y);
    }

    // Pixel (x, y) as `bytes` bytes (1 or 4), read little-endian.
    std::uint32_t get(std::int32_t x, std::int32_t y, int bytes) const {
        return load_little_endian(storage_.data() + row_offset(y) + static_cast<std::size_t>(x * bytes),
                                  static_cast<std::size_t>(bytes));
    }
    void set(std::int32_t x, std::int32_t y, int bytes, std::uint32_t v) {
        store_little_endian(storage_.data() + row_offset(y) + static_cast<std::size_t>(x * bytes), v,
                            static_cast<std::size_t>(bytes));
    }
    // Every pixel of `bytes` bytes that the rows hold, row-major from row 0.
    std::int32_t columns(int bytes) const {
        return static_cast<std::int32_t>(row_length_ / static_cast<std::size_t>(bytes));
    }
    std::vector<std::uint32_t> pixels(int bytes) const {
        std::vector<std::uint32_t> out;
        for (std::int32_t y = 0; y < height_; ++y)
            for (std::int32_t x = 0; x < columns(bytes); ++x) out.push_back(get(x, y, bytes));
        return out;
    }
    void fill(int bytes, const std::function<std::uint32_t(std::int32_t, std::int32_t)>& value) {
        for (std::int32_t y = 0; y < height_; ++y)
            for (std::int32_t x = 0; x < columns(bytes); ++x) set(x, y, bytes, value(x, y));
    }

    // How many guard and padding bytes no longer hold Guard_Byte.
    std::size_t damaged_guard_bytes() const {
        std::size_t damaged = 0;
        for (std::size_t at = 0; at < storage_.size(); ++at) {
            const bool in_row = at >= guard_ && at < storage_.size() - guard_ && (at - guard_) % stride_ < row_length_;
            if (!in_row && storage_[at] != Guard_Byte) ++damaged;
        }
        return damaged;
    }

private:
    std::int32_t width_;
    std::int32_t height_;
    std::size_t row_length_;
    std::size_t stride_;
    std::size_t guard_;
    std::vector<std::uint8_t> storage_;
    VT_Shared_Image image_;
};

// ---------------------------------------------------------------------------
// Mask rasters

// A 1-bit mask raster of width x height bits over storage the test owns, bit
// x of row y in byte x / 8 counted from the most significant bit. Rows are
// stored highest first (positive row_bytes) or lowest first (negative).
// Every bit starts clear, and so do the padding bytes past each row's last
// bit and the guard bytes around the raster: a writer that read bits past
// the raster would store pixels it must not.
class Mask_Raster {
public:
    Mask_Raster(std::int32_t width, std::int32_t height, bool highest_first = true, std::int32_t padding = 2)
        : width_(width),
          height_(height),
          stride_(static_cast<std::size_t>((width + 7) / 8 + padding)),
          storage_(2 * Guard + stride_ * static_cast<std::size_t>(height), 0x00),
          highest_first_(highest_first) {}

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t row_bytes() const { return static_cast<std::int32_t>(highest_first_ ? stride_ : -stride_); }
    std::uint8_t* row(std::int32_t y) {
        return storage_.data() + Guard + stride_ * static_cast<std::size_t>(highest_first_ ? height_ - 1 - y : y);
    }
    void set_bit(std::int32_t x, std::int32_t y, bool set) {
        std::uint8_t& b = row(y)[x / 8];
        const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
        b = static_cast<std::uint8_t>(set ? (b | bit) : (b & ~bit));
    }
    void fill(const std::function<bool(std::int32_t, std::int32_t)>& bit) {
        for (std::int32_t y = 0; y < height_; ++y)
            for (std::int32_t x = 0; x < width_; ++x) set_bit(x, y, bit(x, y));
    }
    // A view image over the raster, for a Frame_Buffer_Mask.
    VT_Image* make_image() {
        std::uint8_t* highest = height_ > 0 ? row(height_ - 1) : storage_.data() + Guard;
        return VT_Image::create_view(width_, height_, 1, highest, row_bytes());
    }

private:
    static constexpr std::size_t Guard = 64;
    std::int32_t width_;
    std::int32_t height_;
    std::size_t stride_;
    std::vector<std::uint8_t> storage_;
    bool highest_first_;
};

// Puts a new mask with `image` (which may be null) at the head of `cache`,
// keyed by `key`; the cache owns and deletes it.
inline Frame_Buffer_Mask* push_mask(Mask_Cache_Data& cache, VT_Image* image, std::int32_t key = 0) {
    auto* mask = new Frame_Buffer_Mask;
    mask->image.assign(image);
    mask->contour_key = key;
    mask->next = cache.head;
    if (cache.head)
        cache.head->prev = mask;
    else
        cache.tail = mask;
    cache.head = mask;
    ++cache.mask_count;
    return mask;
}

// ---------------------------------------------------------------------------
// A renderer over a recording renderer, with its members set by hand.

struct Writer_Rig {
    explicit Writer_Rig(VT_Image* buffer = nullptr) {
        renderer.color_buffer.assign(buffer);
        std::memcpy(renderer.highlight_palette, test_palette(), 256);
        renderer.highlight_palette_ready = true;
    }

    // Makes the renderer use a cache of its own, empty.
    Mask_Cache_Data& use_cache() {
        renderer.mask_cache.assign(new Mask_Cache_Data);
        return *renderer.mask_cache;
    }

    // Writes by rule w straight through raster/'s write_image, with the
    // renderer's colour buffer, magic colour and highlight palette and, for a
    // masked rule, the raster of the mask at the head of its cache.
    void draw(Writer_Rule w, VT_DCI_Point start, VT_DCI_Point end, std::int32_t row_step, const void* pixels,
              VT_DCI_Point origin) {
        const Frame_Buffer_Mask* mask = renderer.mask_cache ? renderer.mask_cache->head : nullptr;
        ASSERT_TRUE(!w.masked || (mask && mask->image)) << "a masked rule needs a mask with a raster";
        ASSERT_TRUE(renderer.color_buffer);
        if (writes_rgb32(w)) {
            write<VT_RGB32>(w, start, end, row_step, pixels, origin, w.masked ? mask->image.get() : nullptr);
        } else {
            write<std::uint8_t>(w, start, end, row_step, pixels, origin, w.masked ? mask->image.get() : nullptr);
        }
    }
    // A draw with the start point as pattern origin, as the handlers draw.
    void draw(Writer_Rule w, VT_DCI_Point start, VT_DCI_Point end, std::int32_t row_step, const void* pixels) {
        draw(w, start, end, row_step, pixels, start);
    }
    // Writes as a handler does, through the renderer, which chooses the mask
    // from the rendition's contours and its cache.
    void draw_through_renderer(Pixel_Kind kind, bool highlighted, VT_DCI_Point start, VT_DCI_Point end,
                               std::int32_t row_step, const void* pixels) {
        if (kind == Pixel_Kind::rgb32) {
            renderer.write_image(rendition, image<VT_RGB32>(start, end, row_step, pixels), highlighted);
        } else {
            renderer.write_image(rendition, image<std::uint8_t>(start, end, row_step, pixels), highlighted);
        }
    }

    Recording_Renderer below{nullptr, VT_Int_XY{0, 0}, VT_Color_System{0}};
    VT_Renderer_Data* below_pointer = &below;
    CTarnwick renderer{&below_pointer};
    VT_Rendition rendition;

private:
    template <class Pixel> static tarnwick::Host_Image<Pixel> image(VT_DCI_Point start, VT_DCI_Point end,
                                                                    std::int32_t row_step, const void* pixels) {
        return {start, end, row_step, static_cast<const Pixel*>(pixels)};
    }
    template <class Pixel> void write(Writer_Rule w, VT_DCI_Point start, VT_DCI_Point end, std::int32_t row_step,
                                      const void* pixels, VT_DCI_Point origin, const VT_Image* mask) {
        tarnwick::Write_Request<Pixel> request;
        request.image = image<Pixel>(start, end, row_step, pixels);
        request.buffer = renderer.color_buffer.get();
        request.mask = mask;
        request.highlighted = w.highlighted;
        request.pattern_origin = origin;
        request.magic = renderer.magic_color;
        request.palette = renderer.highlight_palette;
        tarnwick::write_image(request);
    }
};

// ---------------------------------------------------------------------------
// Comparing pixels

// "" when equal, else the first differing pixel of two row-major lists of
// pixels of `pixel_bytes` bytes, `columns` per row: an index in decimal, an
// RGB32 pixel as its bytes r,g,b,a in hex.
inline std::string first_difference(const std::vector<std::uint32_t>& actual,
                                    const std::vector<std::uint32_t>& expected, std::int32_t columns, int pixel_bytes) {
    if (actual.size() != expected.size()) return "sizes differ";
    for (std::size_t at = 0; at < actual.size(); ++at) {
        if (actual[at] == expected[at]) continue;
        std::ostringstream out;
        out << "pixel (" << at % static_cast<std::size_t>(columns) << ", " << at / static_cast<std::size_t>(columns)
            << "): got " << pixel_text(actual[at], pixel_bytes) << ", expected "
            << pixel_text(expected[at], pixel_bytes);
        return out.str();
    }
    return "";
}

// What `buffer`, holding `before`, must hold after `draw`, when the writer
// may store only into pixels for which `storable` holds (every pixel by
// default).
inline std::vector<std::uint32_t> reference_result(
    const Reference_Draw& draw, const Guarded_Image& buffer, const std::vector<std::uint32_t>& before,
    const std::function<bool(std::int32_t, std::int32_t)>& storable = [](std::int32_t, std::int32_t) { return true; }) {
    const int bytes = pixel_bytes(draw.writer);
    const std::int32_t columns = buffer.columns(bytes);
    std::vector<std::uint32_t> out = before;
    for (std::int32_t y = 0; y < buffer.height(); ++y)
        for (std::int32_t x = 0; x < columns; ++x) {
            std::uint32_t& p =
                out[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x)];
            if (storable(x, y)) p = draw.apply(x, y, p);
        }
    return out;
}

// Draws `draw` through the rig's renderer (with draw.magic as its magic
// colour) and checks every pixel of `buffer` against the reference, and the
// guard bytes.
inline void check_draw(Writer_Rig& rig, const Guarded_Image& buffer, const Reference_Draw& draw) {
    const int bytes = pixel_bytes(draw.writer);
    const std::vector<std::uint32_t> before = buffer.pixels(bytes);
    rig.renderer.magic_color = draw.magic;
    rig.draw(draw.writer, draw.start, draw.end, draw.row_step, draw.pixels, draw.origin);
    EXPECT_EQ("", first_difference(buffer.pixels(bytes), reference_result(draw, buffer, before), buffer.columns(bytes),
                                   bytes));
    EXPECT_EQ(0u, buffer.damaged_guard_bytes());
}

}  // namespace tarnwick_test
