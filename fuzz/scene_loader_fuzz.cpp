// The vexa-draw scene reader on arbitrary bytes, read as vexa-draw reads a
// scene file: through a stream, once without a sink to check the scene,
// then again with one to draw it, against the first read's clip names.
//
// Every input must end in a scene or in an error with a place and a
// one-line problem, never in a crash, and read as text it must end the same
// way. A scene that passed must pass again; every image handed over must
// hold exactly its width x height pixels, with an end point and row step
// that fit in 32 bits; and every value read must be the value the document
// holds, as a plain JSON parse of the same bytes gives it: window, colour
// system, palette, buffer, clear, options, clips, and each draw in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_draw/builtin_palette.h"
#include "vexa_draw/scene_limits.h"
#include "vexa_draw/scene_reader.h"

namespace {

using json = nlohmann::json;

void require(bool condition) {
    if (!condition) std::abort();
}

// One draw as the sink received it.
struct Received {
    bool establish = false;
    vexa_draw::Image_Draw image;
    vexa_draw::Renderer_Settings settings;
};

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
        received.push_back(Received{false, image, {}});
    }
    void establish(const vexa_draw::Renderer_Settings& settings) override {
        received.push_back(Received{true, {}, settings});
    }

    std::vector<Received> received;
};

void check_error(const vexa_draw::Scene_Error& error) {
    require(!error.place.empty() && !error.problem.empty());
    for (const char c : error.place + error.problem) require(c != '\n' && c != '\r');
}

std::optional<vexa_draw::Scene_Error> read_stream(std::string_view text, vexa_draw::Scene& scene,
                                                  vexa_draw::Draw_Sink* sink, const vexa_draw::Scene* checked) {
    std::istringstream in{std::string(text), std::ios::binary};
    return vexa_draw::read_scene(in, scene, sink, checked);
}

// ----- the document's values, from a plain parse -----

std::uint8_t byte_at(const json& list, std::size_t i) {
    require(list.at(i).is_number_integer());
    const auto v = list.at(i).get<std::int64_t>();
    require(v >= 0 && v <= 255);
    return static_cast<std::uint8_t>(v);
}

VT_RGB32 color_of(const json& entry, std::uint8_t default_alpha) {
    require(entry.is_array() && (entry.size() == 4 || (default_alpha && entry.size() == 3)));
    return {byte_at(entry, 0), byte_at(entry, 1), byte_at(entry, 2),
            entry.size() == 4 ? byte_at(entry, 3) : default_alpha};
}

bool same(const VT_RGB32& a, const VT_RGB32& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

std::int32_t int32_of(const json& value) {
    require(value.is_number_integer());
    const auto v = value.get<std::int64_t>();
    require(v >= INT32_MIN && v <= INT32_MAX);
    return static_cast<std::int32_t>(v);
}

void check_settings(const json* options, const vexa_draw::Renderer_Settings& read) {
    const auto flag = [&](const char* key, const std::optional<bool>& got) {
        if (!options || !options->contains(key)) return require(!got);
        require(options->at(key).is_boolean() && got == options->at(key).get<bool>());
    };
    if (!options || !options->contains("Magic Color"))
        require(!read.magic_color);
    else
        require(read.magic_color == int32_of(options->at("Magic Color")));
    flag("Use Mask", read.use_mask);
    flag("Intercept Textures", read.intercept_textures);
    flag("As Opaque", read.as_opaque);
    flag("ZOLT Magic color", read.zolt_magic_color);
    if (options) require(options->is_object() && options->size() <= 5);
}

void check_scene(const json& doc, const vexa_draw::Scene& scene) {
    require(doc.is_object());
    const json& window = doc.at("window");
    require(window.is_array() && window.size() == 2);
    require(scene.width == int32_of(window[0]) && scene.height == int32_of(window[1]));

    const bool indexed = doc.contains("color_system") && doc["color_system"] == "indexed";
    if (doc.contains("color_system")) require(indexed || doc["color_system"] == "rgb32");
    require(scene.color_system == (indexed ? vexa_draw::Color_System::indexed : vexa_draw::Color_System::rgb32));

    const std::array<VT_RGB32, 256> builtin = vexa_draw::builtin_palette();
    const json* palette = doc.contains("palette") ? &doc["palette"] : nullptr;
    if (palette) require(palette->is_array() && palette->size() == 256);
    for (std::size_t i = 0; i < 256; ++i)
        require(same(scene.palette[i], palette ? color_of(palette->at(i), 255) : builtin[i]));

    require(scene.color_buffer == (doc.contains("color_buffer") ? doc["color_buffer"].get<bool>() : true));

    const json* clear = doc.contains("clear") ? &doc["clear"] : nullptr;
    if (clear && clear->is_array()) {
        require(!indexed && same(scene.clear_color, color_of(*clear, 0)));
    } else if (clear) {
        require(indexed && clear->is_number_integer() && scene.clear_index == clear->get<std::int64_t>());
    } else {
        require(scene.clear_index == 0 && same(scene.clear_color, {0, 0, 0, 255}));
    }

    check_settings(doc.contains("options") ? &doc["options"] : nullptr, scene.options);

    const json empty_clips = json::object();
    const json& clips = doc.contains("clips") ? doc["clips"] : empty_clips;
    require(clips.is_object() && clips.size() == scene.clips.size());
    for (const auto& [name, contours] : clips.items()) {
        require(scene.clips.count(name) == 1);
        const vexa_draw::Clip_Contours& read = scene.clips.at(name);
        require(contours.is_array() && contours.size() == read.size());
        for (std::size_t c = 0; c < read.size(); ++c) {
            require(contours[c].is_array() && contours[c].size() == read[c].size());
            for (std::size_t p = 0; p < read[c].size(); ++p) {
                const json& point = contours[c][p];
                require(point.is_array() && point.size() == 2 && point[0].is_number() && point[1].is_number());
                require(read[c][p].x == point[0].get<double>() && read[c][p].y == point[1].get<double>());
            }
        }
    }
}

void check_draws(const json& doc, const std::vector<Received>& received) {
    const json empty_draws = json::array();
    const json& draws = doc.contains("draws") ? doc["draws"] : empty_draws;
    require(draws.is_array() && draws.size() == received.size());
    for (std::size_t d = 0; d < received.size(); ++d) {
        const json& draw = draws[d];
        const Received& got = received[d];
        require(draw.is_object() && got.establish == draw.contains("establish"));
        if (got.establish) {
            require(draw.size() == 1);
            check_settings(&draw["establish"], got.settings);
            continue;
        }
        const vexa_draw::Image_Draw& image = got.image;
        const bool rgb32 = draw.contains("rgb32");
        require(rgb32 != draw.contains("index8"));
        require(image.kind == (rgb32 ? vexa_draw::Image_Kind::rgb32 : vexa_draw::Image_Kind::index8));
        const json& at = draw.at("at");
        require(at.is_array() && at.size() == 2);
        require(image.start.x == int32_of(at[0]) && image.start.y == int32_of(at[1]));
        require(image.highlight_mode == (draw.contains("highlight_mode") ? int32_of(draw["highlight_mode"]) : 64));
        require(image.clip ==
                (draw.contains("clip") ? std::optional<std::string>(draw["clip"].get<std::string>()) : std::nullopt));
        const json& rows = draw.at(rgb32 ? "rgb32" : "index8");
        require(rows.is_array() && image.height == static_cast<std::int64_t>(rows.size()));
        for (std::size_t y = 0; y < rows.size(); ++y) {
            require(rows[y].is_array() && static_cast<std::int64_t>(rows[y].size()) == image.width);
            for (std::size_t x = 0; x < rows[y].size(); ++x) {
                const std::size_t k = y * static_cast<std::size_t>(image.width) + x;
                if (rgb32)
                    require(same(image.rgb32[k], color_of(rows[y][x], 0)));
                else
                    require(image.index8[k] == byte_at(rows[y], x));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The check, as vexa-draw makes it, and the same read from text.
    vexa_draw::Scene scene;
    const auto error = read_stream(text, scene, nullptr, nullptr);
    vexa_draw::Scene from_text;
    const auto text_error = vexa_draw::read_scene(text, from_text);
    require(error.has_value() == text_error.has_value());
    if (error) {
        check_error(*error);
        require(error->place == text_error->place && error->problem == text_error->problem);
        return 0;
    }
    require(scene.width >= 1 && scene.width <= vexa_draw::window_limit);
    require(scene.height >= 1 && scene.height <= vexa_draw::window_limit);

    // What the document holds, by a plain parse of the same bytes.
    const json doc = json::parse(text.begin(), text.end(), nullptr, false);
    require(!doc.is_discarded());
    check_scene(doc, scene);

    // The draw, as vexa-draw makes it: the clips' contours are dropped, their
    // names kept for the second read to check the draws against.
    const std::size_t clip_count = scene.clips.size();
    for (auto& clip : scene.clips) vexa_draw::Clip_Contours().swap(clip.second);
    vexa_draw::Scene again;
    Checking_Sink sink;
    require(!read_stream(text, again, &sink, &scene));
    require(again.clips.size() == clip_count);
    check_draws(doc, sink.received);
    return 0;
}
