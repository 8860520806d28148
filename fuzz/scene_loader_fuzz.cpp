// The vexa-draw scene reader on arbitrary bytes. Every input must end in a
// scene or in an error with a place and a one-line problem, never in a crash;
// a scene that passed must pass again when read against itself, and every
// image handed over must hold exactly its width x height pixels, with an end
// point and row step that fit in 32 bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vexa_draw/scene_limits.h"
#include "vexa_draw/scene_reader.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

class Checking_Sink final : public vexa_draw::Draw_Sink {
public:
    void draw_image(const vexa_draw::Image_Draw& image) override {
        require(image.width >= 0 && image.height >= 0);
        const bool rgb32 = image.kind == vexa_draw::Image_Kind::rgb32;
        require(image.width <= (rgb32 ? vexa_draw::rgb32_row_limit : vexa_draw::index8_row_limit));
        const std::int64_t end_x = std::int64_t{image.start.x} + image.width - 1;
        const std::int64_t end_y = std::int64_t{image.start.y} - image.height + 1;
        require(end_x == image.end().x && end_y == image.end().y);
        require(image.row_step() == (rgb32 ? 4 : 1) * image.width);
        const auto pixels = static_cast<std::size_t>(image.width * image.height);
        require((rgb32 ? image.rgb32.size() : image.index8.size()) == pixels);
        require((rgb32 ? image.index8.size() : image.rgb32.size()) == 0);
        // Read every pixel, so a short buffer shows under AddressSanitizer.
        unsigned sum = 0;
        for (const std::uint8_t index : image.index8) sum += index;
        for (const VT_RGB32& pixel : image.rgb32) sum += pixel.r + pixel.g + pixel.b + pixel.a;
        checksum_ += sum;
        ++draws_;
    }
    void establish(const vexa_draw::Renderer_Settings&) override { ++draws_; }

    std::size_t draws() const noexcept { return draws_; }

private:
    std::size_t draws_ = 0;
    unsigned checksum_ = 0;
};

void check_error(const vexa_draw::Scene_Error& error) {
    require(!error.place.empty() && !error.problem.empty());
    for (const char c : error.place + error.problem) require(c != '\n' && c != '\r');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vexa_draw::Scene scene;
    Checking_Sink sink;
    const auto error = vexa_draw::read_scene(text, scene, &sink);
    if (error) {
        check_error(*error);
        return 0;
    }
    require(scene.width >= 1 && scene.width <= vexa_draw::window_limit);
    require(scene.height >= 1 && scene.height <= vexa_draw::window_limit);

    // The second read, as vexa-draw draws: same document, same draws.
    vexa_draw::Scene again;
    Checking_Sink second;
    require(!vexa_draw::read_scene(text, again, &second, &scene));
    require(second.draws() == sink.draws() && again.clips.size() == scene.clips.size());
    return 0;
}
