// Images whose pixels come from PNG files: each colour type decoded by its
// rule, the failures named by place, and the example scene drawn the same as
// its pixels written out in JSON.
#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include "tools/vexa_draw_fixture.h"
#include "vexa_draw/scene_reader.h"

namespace {

using tarnwick_test::Png_File;
using tarnwick_test::Program_Result;
using vexa_draw::Image_Draw;
using vexa_draw::Renderer_Settings;
using vexa_draw::Scene;
using Bytes = std::vector<std::uint8_t>;

// Keeps the images it is handed.
class Image_Sink final : public vexa_draw::Draw_Sink {
public:
    void draw_image(const Image_Draw& image) override { images.push_back(image); }
    void establish(const Renderer_Settings&) override {}
    std::vector<Image_Draw> images;
};

Png_File png_of(std::uint32_t width, std::uint32_t height, int color_type, int bit_depth,
                std::vector<std::vector<std::uint8_t>> rows, std::vector<std::array<std::uint8_t, 3>> palette = {}) {
    Png_File png;
    png.width = width;
    png.height = height;
    png.color_type = color_type;
    png.bit_depth = bit_depth;
    png.palette = std::move(palette);
    png.rows = std::move(rows);
    return png;
}

// The pixels handed over, as bytes: four a pixel for rgb32, one for index8.
Bytes pixel_bytes(const Image_Draw& image) {
    const std::size_t count = static_cast<std::size_t>(image.width * image.height);
    if (image.kind == vexa_draw::Image_Kind::index8) {
        const std::uint8_t* first = image.index8_pixels();
        return first ? Bytes(first, first + count) : Bytes{};
    }
    Bytes bytes;
    const VT_RGB32* first = image.rgb32_pixels();
    for (std::size_t i = 0; first && i < count; ++i)
        bytes.insert(bytes.end(), {first[i].r, first[i].g, first[i].b, first[i].a});
    return bytes;
}

class Png_Input : public tarnwick_test::Vexa_Draw_Test {
protected:
    // Reads a scene of one draw {KEY: "image.png", "at": [0, 5]} from the
    // test's folder, with a sink.
    std::optional<vexa_draw::Scene_Error> read_one(const std::string& key, Image_Sink& sink) const {
        Scene scene;
        const std::string text =
            R"({"window": [4, 4], "draws": [{"at": [0, 5], ")" + key + R"(": "image.png", "clip": "c"}],
                "clips": {"c": [[[0, 0], [1, 0], [1, 1]]]}})";
        return vexa_draw::read_scene(text, scene, &sink, nullptr, path(""));
    }
};

struct Decoding {
    const char* name;
    Png_File png;
    Bytes transparency;  // tRNS
    Bytes rgb32;  // what "png" gives, four bytes a pixel, top row first
};

void PrintTo(const Decoding& decoding, std::ostream* out) { *out << decoding.name; }

class Png_Decoding : public Png_Input, public ::testing::WithParamInterface<Decoding> {};

TEST_P(Png_Decoding, gives_rgba_pixels_by_the_colour_type_rule) {
    ASSERT_TRUE(tarnwick_test::write_png_file(path("image.png"), GetParam().png, GetParam().transparency));
    Image_Sink sink;
    const auto error = read_one("png", sink);
    ASSERT_FALSE(error) << error->place << ": " << error->problem;
    ASSERT_EQ(sink.images.size(), 1u);
    const Image_Draw& image = sink.images[0];
    EXPECT_EQ(image.kind, vexa_draw::Image_Kind::rgb32);
    EXPECT_EQ(image.width, GetParam().png.width);
    EXPECT_EQ(image.height, GetParam().png.height);
    EXPECT_EQ(image.start.x, 0);
    EXPECT_EQ(image.start.y, 5);
    EXPECT_EQ(image.clip, "c");
    EXPECT_EQ(pixel_bytes(image), GetParam().rgb32);
}

INSTANTIATE_TEST_SUITE_P(
    Colour_Types, Png_Decoding,
    ::testing::Values(
        Decoding{"rgba",
                 png_of(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {{1, 2, 3, 4, 250, 251, 252, 0}}),
                 {},
                 {1, 2, 3, 4, 250, 251, 252, 0}},
        Decoding{"rgb_two_rows",
                 png_of(1, 2, PNG_COLOR_TYPE_RGB, 8, {{10, 20, 30}, {40, 50, 60}}),
                 {},
                 {10, 20, 30, 255, 40, 50, 60, 255}},
        Decoding{"grey", png_of(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{0, 77}}), {}, {0, 0, 0, 255, 77, 77, 77, 255}},
        // 1-bit grey scales 0 and 1 to 0 and 255.
        Decoding{"grey_1_bit",
                 png_of(3, 1, PNG_COLOR_TYPE_GRAY, 1, {{0b10100000}}),
                 {},
                 {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        Decoding{"grey_alpha", png_of(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{90, 7}}), {}, {90, 90, 90, 7}},
        // 16 bits scale to 8 with rounding: 0x8080 is 128, 0xFFFF 255, 0x0101 1.
        Decoding{"rgba_16_bit",
                 png_of(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {{0x80, 0x80, 0xFF, 0xFF, 0x01, 0x01, 0x00, 0x00}}),
                 {},
                 {128, 255, 1, 0}},
        // A 4-bit palette with tRNS: entry 1 becomes its colour and alpha 9.
        Decoding{"palette_with_transparency",
                 png_of(2, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x10}}, {{{5, 6, 7}}, {{200, 100, 50}}}),
                 {255, 9},
                 {200, 100, 50, 9, 5, 6, 7, 255}}),
    [](const ::testing::TestParamInfo<Decoding>& info) { return std::string(info.param.name); });

TEST_F(Png_Input, png_index8_keeps_the_indices_of_a_palette_image) {
    // 2-bit indices 3, 0, 2, 1 in one byte, then 1, 1, 1, 1.
    ASSERT_TRUE(tarnwick_test::write_png_file(path("image.png"),
                                              png_of(4, 2, PNG_COLOR_TYPE_PALETTE, 2, {{0b11001001}, {0b01010101}},
                                                     {{{0, 0, 0}}, {{1, 1, 1}}, {{2, 2, 2}}, {{3, 3, 3}}})));
    Image_Sink sink;
    const auto error = read_one("png_index8", sink);
    ASSERT_FALSE(error) << error->place << ": " << error->problem;
    ASSERT_EQ(sink.images.size(), 1u);
    EXPECT_EQ(sink.images[0].kind, vexa_draw::Image_Kind::index8);
    EXPECT_EQ(sink.images[0].width, 4);
    EXPECT_EQ(sink.images[0].height, 2);
    EXPECT_EQ(pixel_bytes(sink.images[0]), (Bytes{3, 0, 2, 1, 1, 1, 1, 1}));
}

// A PNG signature and IHDR chunk claiming `width` x `height` RGBA pixels, then
// an empty IDAT: no pixel data at all.
std::string png_header_only(std::uint32_t width, std::uint32_t height) {
    auto big_endian = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    auto chunk = [&](const std::string& kind, const std::string& data) {
        const std::string body = kind + data;
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        return big_endian(static_cast<std::uint32_t>(data.size())) + body + big_endian(crc);
    };
    const std::string header = big_endian(width) + big_endian(height) + std::string{8, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", "") + chunk("IEND", "");
}

struct Bad_Png {
    const char* name;
    const char* key;
    std::function<void(const std::string& path)> make;  // makes the file at path, or leaves none
    const char* problem;  // part of the message
};

void PrintTo(const Bad_Png& bad, std::ostream* out) { *out << bad.name; }

class Png_Bad_Input : public Png_Input, public ::testing::WithParamInterface<Bad_Png> {};

TEST_P(Png_Bad_Input, is_a_scene_error_at_the_draw_s_key) {
    GetParam().make(path("image.png"));
    Image_Sink sink;
    const auto error = read_one(GetParam().key, sink);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->place, std::string("draws[0].") + GetParam().key);
    EXPECT_NE(error->problem.find(path("image.png")), std::string::npos) << error->problem;
    EXPECT_NE(error->problem.find(GetParam().problem), std::string::npos) << error->problem;
    EXPECT_TRUE(sink.images.empty());
}

const Png_File one_rgb_pixel = png_of(1, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}});

INSTANTIATE_TEST_SUITE_P(
    Failures, Png_Bad_Input,
    ::testing::Values(
        Bad_Png{"missing", "png", [](const std::string&) {}, "No such file or directory"},
        Bad_Png{"a_folder", "png", [](const std::string& path) { std::filesystem::create_directory(path); },
                "not a regular file"},
        Bad_Png{"not_a_png", "png", [](const std::string& path) { std::ofstream(path) << "GIF89a"; },
                "is not a good PNG"},
        Bad_Png{"cut_short", "png",
                [](const std::string& path) {
                    ASSERT_TRUE(tarnwick_test::write_png_file(
                        path, png_of(64, 64, PNG_COLOR_TYPE_RGB, 8, std::vector<Bytes>(64, Bytes(192, 7)))));
                    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 30);
                },
                "is not a good PNG"},
        Bad_Png{"over_the_pixel_limit", "png",
                [](const std::string& path) { std::ofstream(path, std::ios::binary) << png_header_only(20000, 20000); },
                "20000 x 20000 pixels, over the limit"},
        Bad_Png{"index8_of_an_rgb_image", "png_index8",
                [](const std::string& path) { ASSERT_TRUE(tarnwick_test::write_png_file(path, one_rgb_pixel)); },
                "is of colour type RGB; \"png_index8\" takes a palette image"}),
    [](const ::testing::TestParamInfo<Bad_Png>& info) { return std::string(info.param.name); });

TEST_F(Png_Input, a_bad_png_stops_the_program_before_the_module_loads) {
    std::ofstream(path("image.png")) << "not a png";
    const std::string scene = write_scene(R"({"window": [1, 1], "draws": [{"png": "image.png", "at": [0, 0]}]})");
    const Program_Result result = vexa_draw({scene, "-o", path("out.png"), "--module", path("missing.vxm")});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(
        result.standard_error.rfind("vexa-draw: " + scene + ": draws[0].png: the PNG file " + path("image.png"), 0), 0u)
        << result.standard_error;
}

const std::string example_folder = TARNWICK_SOURCE_DIR "/tools/vexa_draw/scenes/";

// The JSON rows of a PNG file as stored: indices for a palette image, else
// RGBA pixels.
nlohmann::json json_rows(const Png_File& png) {
    nlohmann::json rows = nlohmann::json::array();
    for (std::uint32_t r = 0; r < png.height; ++r) {
        nlohmann::json row = nlohmann::json::array();
        for (std::uint32_t c = 0; c < png.width; ++c) {
            const Bytes pixel = png.pixel(c, r);
            row.push_back(pixel.size() == 1 ? nlohmann::json(pixel[0]) : nlohmann::json(pixel));
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(Png_Input, the_example_scene_draws_as_its_pixels_written_out_in_json) {
    Png_File sprite, tiles;
    ASSERT_TRUE(tarnwick_test::read_png_file(example_folder + "sprite.png", sprite));
    ASSERT_TRUE(tarnwick_test::read_png_file(example_folder + "tiles.png", tiles));
    ASSERT_EQ(sprite.color_type, PNG_COLOR_TYPE_RGB_ALPHA);
    ASSERT_EQ(tiles.color_type, PNG_COLOR_TYPE_PALETTE);

    // The same scene with every PNG draw turned into a JSON image.
    nlohmann::json scene = nlohmann::json::parse(contents(example_folder + "png_example.json"));
    for (auto& draw : scene["draws"]) {
        if (draw.contains("png")) {
            draw.erase("png");
            draw["rgb32"] = json_rows(sprite);
        } else if (draw.contains("png_index8")) {
            draw.erase("png_index8");
            draw["index8"] = json_rows(tiles);
        }
    }
    const std::string inline_scene = write_scene(scene.dump(), "inline.json");
    ASSERT_EQ(vexa_draw({inline_scene, "-o", path("inline.png"), "--trace", path("inline.jsonl")}).exit_code, 0);
    // Run elsewhere: the PNG files are found beside the scene, not here.
    const Program_Result result =
        vexa_draw({example_folder + "png_example.json", "-o", path("example.png"), "--trace", path("example.jsonl")});
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(contents(path("example.png")), contents(path("inline.png")));
    EXPECT_EQ(contents(path("example.jsonl")), contents(path("inline.jsonl")));

    // And the pixels are the files' own: the sprite's opaque centre pixel
    // (row 3, column 3) at its place on the tiles; a tile's corner index as
    // its palette colour. The sprite at (4, 15): device row 12 is PNG row 7.
    Png_File picture;
    ASSERT_TRUE(tarnwick_test::read_png_file(path("example.png"), picture));
    const std::uint32_t window_height = picture.height;
    EXPECT_EQ(picture.pixel(4 + 3, window_height - 1 - (15 - 3)), sprite.pixel(3, 3));
    const std::uint8_t corner = tiles.pixel(0, 0)[0];
    const auto& colour = tiles.palette[corner];
    EXPECT_EQ(picture.pixel(2, window_height - 1 - 17), (Bytes{colour[0], colour[1], colour[2], 255}));
}

}  // namespace
