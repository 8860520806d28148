/*
 * Generates the benchmarks' pixels, clip flags, sprite places and palette from seeded
 * pseudo-random streams. The image builders run two streams side by side, one for pixel values and
 * one, through Transparency, for where transparent pixels fall. Both advance in row order, so the
 * order of draws is part of the result: an added or moved draw changes what follows it. Results
 * live in function-local statics, and callers receive references or pointers into them. The maps
 * among these are filled without a lock, so calls must not overlap between threads.
 */
#include "test_images.h"

#include <cmath>
#include <map>
#include <utility>

namespace tarnwick_bench {
namespace {

// splitmix64: small, fast and the same on every platform and library.
class Random {
public:
    explicit Random(std::uint64_t seed) noexcept : state_(seed) {}
    std::uint64_t next() noexcept {
        // The step is odd, so the state passes through all 2^64 values before it repeats; the
        // mixing below works on a copy and never feeds back.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in 0 .. n - 1 (the bias for these small n is far below 1e-9).
    std::uint32_t below(std::uint32_t n) noexcept { return static_cast<std::uint32_t>(next() % n); }
    std::uint8_t byte() noexcept { return static_cast<std::uint8_t>(next() >> 56); }

private:
    std::uint64_t state_;
};

// Salt takes bits 0 to 7, layout starts at bit 8, height at 16 and width at 40, so seeds stay
// distinct while salt and layout are below 256 and height is below 2^24. Different salts keep the
// streams of one image apart.
std::uint64_t seed_of(Image_Size size, Layout layout, std::uint64_t salt) noexcept {
    return (std::uint64_t(size.width) << 40) ^ (std::uint64_t(size.height) << 16) ^
           (std::uint64_t(static_cast<int>(layout)) << 8) ^ salt;
}

// Whether each next pixel is transparent, one pixel after another through
// the whole image, so runs continue from the end of one row into the next.
// With run means, drawn and transparent runs alternate, their lengths
// uniform in 1 .. 2 * mean - 1; without, each pixel is transparent with
// probability `independent_tenths` / 10.
class Transparency {
public:
    struct Rule {
        std::uint32_t independent_tenths;
        std::uint32_t drawn_mean;  // 0: pixels drawn independently
        // Must be at least 1 when drawn_mean is not 0: a mean of 0 would make 2 * mean - 1 in
        // next() wrap around to 4294967295.
        std::uint32_t transparent_mean;
        bool exact = false;  // every run exactly its mean long
    };

    Transparency(Rule rule, std::uint64_t seed) noexcept : rule_(rule), random_(seed) {
        if (rule_.drawn_mean != 0)
            transparent_ = random_.below(rule_.drawn_mean + rule_.transparent_mean) < rule_.transparent_mean;
    }

    bool next() noexcept {
        if (rule_.drawn_mean == 0) return random_.below(10) < rule_.independent_tenths;
        while (left_ == 0) {
            transparent_ = !transparent_;
            const std::uint32_t mean = transparent_ ? rule_.transparent_mean : rule_.drawn_mean;
            // For a mean of 21, below(41) gives 0 to 40, hence runs of 1 to 41 pixels; the added 1
            // rules out an empty run.
            left_ = rule_.exact ? mean : 1 + random_.below(2 * mean - 1);
        }
        --left_;
        return transparent_;
    }

private:
    Rule rule_;
    Random random_;
    // Pixels still to come in the current run; at 0, next() switches state and picks a new length
    // before it answers.
    std::uint32_t left_ = 0;
    bool transparent_ = false;
};

// The means set the share as well as the lengths: 9 of 21 + 9 and 300 of 700 + 300 are both 30 %.
// For opaque, below(10) is never less than 0, so no pixel is transparent.
Transparency::Rule rule_of(Layout layout) noexcept {
    switch (layout) {
    case Layout::scattered:
    case Layout::mixed: return {3, 0, 0};
    case Layout::opaque: return {0, 0, 0};
    case Layout::sprite_runs: return {0, 21, 9};
    case Layout::long_runs: return {0, 700, 300};
    case Layout::even_runs: return {0, 21, 9, true};
    }
    return {0, 0, 0};
}

// Draws again on Magic, since a pixel meant to be drawn would otherwise count as transparent. The
// number of values taken from the stream therefore varies.
std::uint8_t drawable_index(Random& random) noexcept {
    for (;;) {
        const std::uint8_t v = random.byte();
        if (v != Magic) return v;
    }
}

VT_RGB32 drawable_color(Random& random, Layout layout) noexcept {
    // The opaque test comes first and skips below(7), so that layout spends no draw on alpha.
    // Partial alphas are 1 + (0 to 253), never 0 or 255.
    const std::uint8_t alpha = layout == Layout::opaque || random.below(7) < 4
                                   ? std::uint8_t{255}
                                   : static_cast<std::uint8_t>(1 + random.below(254));
    // Braces evaluate their elements left to right, so the channels take their bytes in the same
    // order with every compiler.
    return VT_RGB32{random.byte(), random.byte(), random.byte(), alpha};
}

// Calls make() only on a miss. Later insertions do not move a std::map's elements, so references
// handed out earlier stay valid.
template <class Pixel, class Make>
const std::vector<Pixel>& cached(std::map<std::pair<int, int>, std::vector<Pixel>>& cache, Image_Size size,
                                 Layout layout, Make make) {
    // 256 x 256 gives 16777472. Keys are unique while height is below 65536, and fit a 32-bit int
    // while width is also below 32768.
    const std::pair<int, int> key{size.width * 65536 + size.height, static_cast<int>(layout)};
    auto found = cache.find(key);
    if (found == cache.end()) found = cache.emplace(key, make()).first;
    return found->second;
}

// Distance of pixel (x, y) of the sprite from its centre, and the radius of
// the disc that covers 70 % of it.
double sprite_distance(int x, int y) {
    const double c = (Sprite_Side - 1) / 2.0;
    return std::hypot(x - c, y - c);
}
// The area is 0.7 * 32 * 32 = 716.8, which gives a radius of about 15.1, so the disc stays inside
// the square.
const double Sprite_Radius = std::sqrt(0.7 * Sprite_Side * Sprite_Side / 3.14159265358979323846);

}  // namespace

const char* layout_name(Layout layout) noexcept {
    switch (layout) {
    case Layout::scattered: return "scattered";
    case Layout::mixed: return "mixed";
    case Layout::opaque: return "opaque";
    case Layout::sprite_runs: return "sprite_runs";
    case Layout::long_runs: return "long_runs";
    case Layout::even_runs: return "even_runs";
    }
    return "?";
}

const std::vector<std::uint8_t>& index8_image(Image_Size size, Layout layout) {
    static std::map<std::pair<int, int>, std::vector<std::uint8_t>> cache;
    return cached(cache, size, layout, [&] {
        Random random(seed_of(size, layout, 1));
        Transparency transparent(rule_of(layout), seed_of(size, layout, 2));
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.pixels()));
        for (std::uint8_t& p : pixels) p = transparent.next() ? std::uint8_t{Magic} : drawable_index(random);
        return pixels;
    });
}

const std::vector<VT_RGB32>& rgb32_image(Image_Size size, Layout layout) {
    static std::map<std::pair<int, int>, std::vector<VT_RGB32>> cache;
    return cached(cache, size, layout, [&] {
        Random random(seed_of(size, layout, 3));
        Transparency transparent(rule_of(layout), seed_of(size, layout, 4));
        std::vector<VT_RGB32> pixels(static_cast<std::size_t>(size.pixels()));
        for (VT_RGB32& p : pixels) {
            // The colour is drawn for transparent pixels too, and they keep it with alpha 0; the
            // value stream thus advances independently of the transparency.
            p = drawable_color(random, layout);
            if (transparent.next()) p.a = 0;
        }
        return pixels;
    });
}

const std::vector<VT_DCI_Point>& sprite_positions() {
    static const std::vector<VT_DCI_Point> positions = [] {
        Random random(9);
        std::vector<VT_DCI_Point> points(Sprite_Place_Mask + 1);
        for (VT_DCI_Point& p : points) {
            p.x = static_cast<std::int32_t>(random.below(Screen_Size.width - Sprite_Side + 1));
            // y is the top row and rows run downwards to y - 31, so y lies in 31 .. 1079 and the
            // lowest row never falls below 0.
            p.y = static_cast<std::int32_t>(Sprite_Side - 1 + random.below(Screen_Size.height - Sprite_Side + 1));
        }
        return points;
    }();
    return positions;
}

const std::vector<std::uint8_t>& index8_sprite() {
    static const std::vector<std::uint8_t> sprite = [] {
        Random random(5);
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < Sprite_Side; ++y) {
            for (int x = 0; x < Sprite_Side; ++x) {
                // Drawn before the disc test, so a change of radius leaves the values of the
                // pixels inside both discs as they were.
                const std::uint8_t v = drawable_index(random);
                pixels.push_back(sprite_distance(x, y) <= Sprite_Radius ? v : std::uint8_t{Magic});
            }
        }
        return pixels;
    }();
    return sprite;
}

const std::vector<VT_RGB32>& rgb32_sprite() {
    static const std::vector<VT_RGB32> sprite = [] {
        Random random(6);
        std::vector<VT_RGB32> pixels;
        for (int y = 0; y < Sprite_Side; ++y) {
            for (int x = 0; x < Sprite_Side; ++x) {
                const double inside = Sprite_Radius + 1 - sprite_distance(x, y);  // 0 .. 2 on the ramp
                // At distance Sprite_Radius, inside is 1 and alpha is floor(127.5) = 127. Pixel
                // (15, 0), about 15.51 from the centre, gets 76.
                const double alpha = inside <= 0 ? 0 : inside >= 2 ? 255 : std::floor(inside * 127.5);
                pixels.push_back(
                    VT_RGB32{random.byte(), random.byte(), random.byte(), static_cast<std::uint8_t>(alpha)});
            }
        }
        return pixels;
    }();
    return sprite;
}

const std::vector<std::vector<bool>>& clip_pattern(Image_Size size) {
    static std::map<std::pair<int, int>, std::vector<std::vector<bool>>> cache;
    const std::pair<int, int> key{size.width, size.height};
    auto found = cache.find(key);
    if (found == cache.end()) {
        // One generator serves all rows, so a clipped run can continue into the next row. Salt 7
        // keeps its seed apart from those of the images.
        Transparency clipped({0, 56, 24}, seed_of(size, Layout::sprite_runs, 7));
        std::vector<std::vector<bool>> rows(static_cast<std::size_t>(size.height));
        for (auto& row : rows) {
            row.resize(static_cast<std::size_t>(size.width));
            for (std::size_t x = 0; x < row.size(); ++x) row[x] = clipped.next();
        }
        found = cache.emplace(key, std::move(rows)).first;
    }
    return found->second;
}

const VT_Palette_Entry* palette_entries() {
    static const auto entries = [] {
        Random random(8);
        std::vector<VT_Palette_Entry> palette(256);
        for (VT_Palette_Entry& e : palette) e = VT_Palette_Entry{{random.byte(), random.byte(), random.byte(), 255}, 0};
        return palette;
    }();
    return entries.data();
}

}  // namespace tarnwick_bench
