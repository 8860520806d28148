// pixman's pixman_image_composite32 with PIXMAN_OP_OVER on the RGB32
// writers' jobs. pixman composites premultiplied colour, so the mixed-alpha
// source is premultiplied before timing (each colour byte c * a / 255,
// rounded); an all-opaque source is its own premultiplied form. The results
// differ from the writers' in their rounding, and OVER keeps a destination
// alpha where write_rgb32 stores 255. With an a1 mask (set where the clip
// mask lets a pixel through) OVER still blends, where write_rgb32_masked
// copies every pixel with an alpha other than 0 whole.
#include <pixman.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "targets.h"
#include "timing.h"

namespace tarnwick_bench {
namespace {

struct Image_Deleter {
    void operator()(pixman_image_t* image) const noexcept { pixman_image_unref(image); }
};
using Pixman_Image = std::unique_ptr<pixman_image_t, Image_Deleter>;

pixman_image_t* bits_image(pixman_format_code_t format, Image_Size size, void* bits, int stride) {
    return pixman_image_create_bits(format, size.width, size.height, static_cast<std::uint32_t*>(bits), stride);
}

const std::vector<VT_RGB32>& premultiplied(Image_Size size) {
    static std::map<int, std::vector<VT_RGB32>> kept;
    std::vector<VT_RGB32>& pixels = kept[size.width * 65536 + size.height];
    if (pixels.empty()) {
        pixels = rgb32_image(size, Layout::mixed);
        const auto times_alpha = [](std::uint8_t c, std::uint8_t a) {
            return static_cast<std::uint8_t>((c * a + 127) / 255);
        };
        for (VT_RGB32& p : pixels)
            p = VT_RGB32{times_alpha(p.r, p.a), times_alpha(p.g, p.a), times_alpha(p.b, p.a), p.a};
    }
    return pixels;
}

// pixman's a1 layout: rows of 32-bit words, top row first; on this
// little-endian machine pixel x of a row is bit x % 8 of byte x / 8.
std::vector<std::uint32_t>& a1_mask_bits(Image_Size size, int stride_words) {
    static std::map<int, std::vector<std::uint32_t>> kept;
    std::vector<std::uint32_t>& words = kept[size.width * 65536 + size.height];
    if (words.empty()) {
        words.assign(static_cast<std::size_t>(stride_words) * static_cast<std::size_t>(size.height), 0);
        const auto& clipped = clip_pattern(size);
        auto* bytes = reinterpret_cast<std::uint8_t*>(words.data());
        for (std::int32_t r = 0; r < size.height; ++r) {
            const auto& device_row = clipped[static_cast<std::size_t>(size.height - 1 - r)];
            std::uint8_t* row =
                bytes + std::size_t(4) * static_cast<std::size_t>(stride_words) * static_cast<std::size_t>(r);
            for (std::int32_t x = 0; x < size.width; ++x) {
                if (!device_row[static_cast<std::size_t>(x)]) row[x >> 3] |= static_cast<std::uint8_t>(1u << (x & 7));
            }
        }
    }
    return words;
}

struct Composite {
    Pixman_Image source;
    Pixman_Image mask;  // null without
    Pixman_Image destination;
};

Composite& composite_for(Image_Size size, Layout layout, bool masked) {
    static std::map<std::string, Composite> kept;
    Composite& c = kept[size.name() + layout_name(layout) + (masked ? "a1" : "")];
    if (c.destination) return c;
    const VT_Image& buffer = buffer_target(size, Pixel_Kind::rgb32).buffer();
    const VT_RGB32* source =
        layout == Layout::opaque ? rgb32_image(size, Layout::opaque).data() : premultiplied(size).data();
    c.source.reset(bits_image(PIXMAN_a8r8g8b8, size, const_cast<VT_RGB32*>(source), 4 * size.width));
    c.destination.reset(bits_image(PIXMAN_a8r8g8b8, size, buffer.rows[buffer.height - 1], buffer.row_bytes));
    if (masked) {
        const int stride_words = (size.width + 31) / 32;
        c.mask.reset(bits_image(PIXMAN_a1, size, a1_mask_bits(size, stride_words).data(), 4 * stride_words));
    }
    return c;
}

}  // namespace

void register_pixman_benchmarks() {
    struct Job {
        const char* writer;
        Layout layout;
        bool masked;
    };
    for (const Image_Size size : Image_Sizes) {
        for (const Job job : {Job{"write_rgb32", Layout::mixed, false}, Job{"write_rgb32", Layout::opaque, false},
                              Job{"write_rgb32_masked", Layout::mixed, true}}) {
            add_benchmark(job.writer, layout_name(job.layout), size.name(),
                          job.masked ? "pixman_over_a1" : "pixman_over", [size, job](benchmark::State& state) {
                              const Composite& c = composite_for(size, job.layout, job.masked);
                              time_drawing(state, size.pixels(), 4 * size.pixels(), [&] {
                                  pixman_image_composite32(PIXMAN_OP_OVER, c.source.get(), c.mask.get(),
                                                           c.destination.get(), 0, 0, 0, 0, 0, 0, size.width,
                                                           size.height);
                              });
                          });
        }
    }
}

}  // namespace tarnwick_bench
