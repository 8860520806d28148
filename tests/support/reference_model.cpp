/*
 * Works out, one pixel at a time, what image writers should leave in a buffer and which calls
 * forwarders should make. model_write finds the image pixel under each target pixel and lets
 * model_pixel choose the new value. model_forward either passes the whole image on through
 * model_pass_on or cuts each row into runs of drawable pixels, logging one call per run. Both
 * share the helpers for reading pixels, for the highlight pattern and for the complement, but they
 * take the pattern column from different origins.
 */
#include "support/reference_model.h"
#include "support/little_endian.h"

#include <algorithm>
#include <cstring>

namespace tarnwick_test {
namespace {

// A highlighted row is cut at multiples of this width even inside a run: 3000 drawable pixels
// become calls of 2048 and 952.
constexpr std::int64_t Scratch_Segment = 2048;
constexpr std::int32_t Forwarded_Count = 256;
// Must agree with the packing bytes that model_forward gives to model_pass_on.
constexpr std::uint32_t Forwarded_Packing = 0x02010003u;  // bytes 3, 0, 1, 2

// The address of image pixel (k, i), computed as the host computes it.
const std::uint8_t* pixel_address(const Image_Arguments& image, std::int64_t k, std::int64_t i, int pixel_bytes) {
    const auto base = reinterpret_cast<std::uintptr_t>(image.pixels);
    // Unsigned arithmetic lets a negative row step wrap to an address below the base: row 2, pixel
    // 3 of an RGB32 image with step -64 lies at -128 + 12 = -116 bytes.
    const auto offset = static_cast<std::uint64_t>(k * image.row_step + i * pixel_bytes);
    return reinterpret_cast<const std::uint8_t*>(base + offset);
}

std::uint8_t index8_at(const Image_Arguments& image, std::int64_t k, std::int64_t i) {
    return *pixel_address(image, k, i, 1);
}

VT_RGB32 rgb32_at(const Image_Arguments& image, std::int64_t k, std::int64_t i) {
    VT_RGB32 p;
    // Copied rather than read through a VT_RGB32 pointer, since an odd row step leaves pixels
    // unaligned.
    std::memcpy(&p, pixel_address(image, k, i, 4), 4);
    return p;
}

// Gives the word that load_little_endian would read from the pixel's bytes r, g, b, a, on a
// machine of either byte order.
std::uint32_t packed(VT_RGB32 p) {
    return std::uint32_t{p.r} | std::uint32_t{p.g} << 8 | std::uint32_t{p.b} << 16 | std::uint32_t{p.a} << 24;
}

VT_RGB32 unpacked(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// Reduces a coordinate to 0..31 for negative values too: -1 gives 31, where the % operator would
// give -1.
std::uint32_t phase(std::int64_t value) { return static_cast<std::uint32_t>(value) & 31u; }

// The index is widened and magic is not narrowed, so a magic of 501 leaves index 245 drawable.
bool drawable_index8(std::uint8_t v, std::int32_t magic) { return std::int32_t{v} != magic; }

bool has_transparent_pixel(const Image_Arguments& image) {
    if (image.width() <= 0) return false;  // no pixel at all, however many rows
    for (std::int64_t k = 0; k < image.height(); ++k)
        for (std::int64_t i = 0; i < image.width(); ++i)
            if (rgb32_at(image, k, i).a == 0) return true;
    return false;
}

}  // namespace

std::string writer_name(Writer_Rule rule) {
    return std::string(writes_rgb32(rule) ? "rgb32" : "index8") + (rule.masked ? "_masked" : "") +
           (rule.highlighted ? "_highlighted" : "");
}

// Marks the two diagonals of a 32 by 32 tile: row phase 3 has columns 3 and 28. Both phases must
// already be reduced to 0..31.
bool model_pattern_pixel(std::uint32_t row_phase, std::uint32_t column_phase) noexcept {
    return column_phase == row_phase || column_phase == 31 - row_phase;
}

VT_RGB32 model_complement(VT_RGB32 p) noexcept {
    return {static_cast<std::uint8_t>(255 - p.r), static_cast<std::uint8_t>(255 - p.g),
            static_cast<std::uint8_t>(255 - p.b), p.a};
}

// Division rounds down: source 200 over destination 100 at alpha 128 gives 38300 / 255 = 150. The
// early return for alpha 0 also keeps the destination's alpha, which the last line would set to
// 255.
VT_RGB32 model_blend(VT_RGB32 d, VT_RGB32 s) noexcept {
    const unsigned a = s.a;
    if (a == 0) return d;
    if (a == 255) return s;
    const auto mix = [a](unsigned source, unsigned destination) {
        return static_cast<std::uint8_t>((source * a + destination * (255 - a)) / 255);
    };
    return {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), 255};
}

std::uint32_t model_pixel(Writer_Rule rule, std::uint32_t source, std::uint32_t destination, bool pattern, bool clipped,
                          std::int32_t magic, const std::uint8_t* palette) noexcept {
    if (!writes_rgb32(rule)) {
        const auto v = static_cast<std::uint8_t>(source);
        // The magic index is tested before mask and pattern, so it leaves the destination alone
        // under every Index8 rule. The palette is read for highlighted Index8 rules alone.
        if (!drawable_index8(v, magic)) return destination;
        // Masked and highlighted, a set bit maps the pixel instead of
        // keeping it out.
        if (rule.masked && clipped) return rule.highlighted ? palette[v] : destination;
        return rule.highlighted && pattern ? palette[v] : v;
    }
    const VT_RGB32 p = unpacked(source);
    // The plain RGB32 rule is the one that blends. The others copy a partly transparent pixel with
    // its alpha and skip it just at alpha 0.
    if (!rule.masked && !rule.highlighted) return packed(model_blend(unpacked(destination), p));
    if ((rule.masked && clipped) || p.a == 0) return destination;
    return packed(rule.highlighted && pattern ? model_complement(p) : p);
}

void model_write(Writer_Rule rule, const Image_Arguments& image, const Writer_Settings& settings,
                 const Model_Target& target, const Model_Mask* mask) {
    const std::int64_t width = image.width();
    const std::int64_t height = image.height();
    const bool masked = rule.masked;
    const int pixel_bytes = writes_rgb32(rule) ? 4 : 1;
    // Row addresses come from target.rows, so nothing here depends on the order of the rows in
    // memory.
    for (std::size_t row = 0; row < target.rows.size(); ++row) {
        const auto y = static_cast<std::int64_t>(row);
        // Image rows run downwards from start.y: with start.y = 10, target row 7 shows image row
        // 3.
        const std::int64_t k = image.start.y - y;
        if (k < 0 || k >= height) continue;
        for (std::int64_t x = 0; x < target.columns; ++x) {
            const std::int64_t i = x - image.start.x;
            if (i < 0 || i >= width) continue;
            bool clipped = false;
            if (masked) {
                // Tested before the bit is read, so mask->bit stays within the mask. A masked rule
                // needs a mask that is not null.
                if (x >= mask->width || y >= mask->height) continue;  // outside the mask nothing is drawn
                clipped = mask->bit(x, y);
            }
            // The pattern row falls as k grows while its column rises with i, so an origin equal
            // to the start point gives the pixel's own coordinates. The sums are 64-bit because
            // the origin may lie at the 32-bit limits.
            const bool pattern = model_pattern_pixel(phase(std::int64_t{settings.pattern_origin.y} - k),
                                                     phase(std::int64_t{settings.pattern_origin.x} + i));
            const std::uint32_t source = pixel_bytes == 4 ? packed(rgb32_at(image, k, i)) : index8_at(image, k, i);
            // A destination pixel as its bytes little-endian, as model_pixel
            // takes it.
            std::uint8_t* d = target.rows[row] + pixel_bytes * x;
            std::uint32_t old = 0;
            for (int b = 0; b < pixel_bytes; ++b) old |= std::uint32_t{d[b]} << (8 * b);
            const std::uint32_t now =
                model_pixel(rule, source, old, pattern, clipped, settings.magic, settings.highlight_palette);
            for (int b = 0; b < pixel_bytes; ++b) d[b] = static_cast<std::uint8_t>(now >> (8 * b));
        }
    }
}

void model_pass_on(int slot, const Image_Arguments& image, std::int32_t count, const VT_Packing* packing,
                   Call_Log& log) {
    Received_Call call;
    call.slot = slot;
    call.start = image.start;
    call.end = image.end;
    call.row_step = image.row_step;
    call.from_source = true;
    // The packing is read for slot 97 alone, so other slots may pass null.
    if (slot == 97) {
        call.count = count;
        call.packing = load_little_endian(packing->bytes, 4);
    }
    // An empty image still logs its call, with no pixels; casting a negative size would give a
    // huge count instead.
    const bool empty = image.width() <= 0 || image.height() <= 0;
    call.rows = empty ? 0 : static_cast<std::uint32_t>(image.height());
    call.width = empty ? 0 : static_cast<std::uint32_t>(image.width());
    log.begin_call(call);
    for (std::int64_t k = 0; k < call.rows; ++k)
        for (std::int64_t i = 0; i < call.width; ++i)
            log.pixel(slot == 97 ? packed(rgb32_at(image, k, i)) : index8_at(image, k, i));
}

void model_forward(Forward_Rule rule, const Image_Arguments& image, std::int32_t magic,
                   const std::uint8_t* highlight_palette, bool as_opaque, Call_Log& log) {
    const bool rgb32 = rule.kind == Pixel_Kind::rgb32;
    const bool highlighted = rule.highlighted;
    // An empty image has no transparent pixel, so plain RGB32 forwarding logs one call for it
    // here, while the other rules return below without a call. as_opaque has no effect on Index8
    // or highlighted images.
    if (rgb32 && !highlighted && (as_opaque || !has_transparent_pixel(image))) {
        const VT_Packing packing{{3, 0, 1, 2}};
        model_pass_on(97, image, Forwarded_Count, &packing, log);
        return;
    }
    const std::int64_t width = image.width();
    const std::int64_t height = image.height();
    if (width <= 0 || height <= 0) return;
    // Without highlighting the whole row is one segment. The return above keeps the segment
    // positive, so the loop over segments moves on.
    const std::int64_t segment = highlighted ? Scratch_Segment : width;
    for (std::int64_t k = 0; k < height; ++k) {
        const std::int64_t y = image.start.y - k;
        const std::uint32_t row_phase = phase(y);
        const auto drawable = [&](std::int64_t i) {
            return rgb32 ? rgb32_at(image, k, i).a != 0 : drawable_index8(index8_at(image, k, i), magic);
        };
        // The value the receiver sees for pixel i; forwarders test the
        // pattern one column to the left of the writers.
        const auto value = [&](std::int64_t i) -> std::uint32_t {
            // With start.x = 5, pixel 0 has column phase 4. Widening first keeps start.x - 1 from
            // overflowing at the lowest 32-bit value.
            const bool pattern =
                highlighted && model_pattern_pixel(row_phase, phase(std::int64_t{image.start.x} - 1 + i));
            if (rgb32) return packed(pattern ? model_complement(rgb32_at(image, k, i)) : rgb32_at(image, k, i));
            const std::uint8_t v = index8_at(image, k, i);
            return pattern ? highlight_palette[v] : v;
        };
        for (std::int64_t first = 0; first < width; first += segment) {
            const std::int64_t limit = std::min(width, first + segment);
            std::int64_t i = first;
            // Runs are as long as the segment allows: if pixel 2 of four is transparent, the calls
            // cover pixels 0..1 and 3..3.
            while (i < limit) {
                while (i < limit && !drawable(i)) ++i;
                // Transparent pixels at the end of a segment must not produce an empty call.
                if (i == limit) break;
                const std::int64_t run_first = i;
                while (i < limit && drawable(i)) ++i;
                const std::int64_t run = i - run_first;
                Received_Call call;
                call.slot = rgb32 ? 97 : 101;
                call.start = {static_cast<std::int32_t>(image.start.x + run_first), static_cast<std::int32_t>(y)};
                // Both ends are included: start.x = 10 with a run of pixels 2..4 gives x from 12
                // to 14.
                call.end = {static_cast<std::int32_t>(image.start.x + i - 1), static_cast<std::int32_t>(y)};
                // A run is a single row, so its step is its own length in bytes, 12 for three
                // RGB32 pixels, and not the image's row step. Highlighted runs are expected with
                // step 0 and no source offset.
                call.row_step = highlighted ? 0 : static_cast<std::int32_t>(run * (rgb32 ? 4 : 1));
                call.from_source = !highlighted;
                if (!highlighted) call.source_offset = k * image.row_step + run_first * (rgb32 ? 4 : 1);
                if (rgb32) {
                    call.count = Forwarded_Count;
                    call.packing = Forwarded_Packing;
                }
                call.rows = 1;
                call.width = static_cast<std::uint32_t>(run);
                log.begin_call(call);
                // Logs the values after highlighting, which differ from the source on the pattern.
                for (std::int64_t j = run_first; j < i; ++j) log.pixel(value(j));
            }
        }
    }
}

}  // namespace tarnwick_test
