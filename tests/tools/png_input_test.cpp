// Images whose pixels come from PNG files: each colour type decoded by its
// rule, the failures named by place, and the example scene drawn the same as
// its pixels written out in JSON.
#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include "tools/vexa_draw_fixture.h"
#include "vexa_draw/png_images.h"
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
    // Stores a copy, so a test can still look at the draws once read_scene has returned.
    void draw_image(const Image_Draw& image) override { images.push_back(image); }
    void establish(const Renderer_Settings&) override {}
    std::vector<Image_Draw> images;
};

// Builds a Png_File for write_png_file. The rows must already have the file's layout: pixels under
// 8 bits packed into bytes from the high bit down, 16-bit samples as two bytes with the high one
// first. palette_entries and has_transparency_chunk keep their defaults, as the writer goes by the
// palette itself and by a separate list of alpha values.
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
    // Counts pixels, not bytes: an index8 image yields this many bytes, an rgb32 image four times
    // as many.
    const std::size_t count = static_cast<std::size_t>(image.width * image.height);
    if (image.kind == vexa_draw::Image_Kind::index8) {
        const std::uint8_t* first = image.index8_pixels();
        // A null pointer gives an empty list, so the caller's comparison fails with a message and
        // nothing is read through the pointer.
        return first ? Bytes(first, first + count) : Bytes{};
    }
    Bytes bytes;
    const VT_RGB32* first = image.rgb32_pixels();
    // The test of `first` is part of the loop condition, so a null pointer skips the loop and
    // leaves the list empty.
    for (std::size_t i = 0; first && i < count; ++i)
        bytes.insert(bytes.end(), {first[i].r, first[i].g, first[i].b, first[i].a});
    return bytes;
}

// Shared by the tests below: they put a file into the test's folder, and read_one takes it through
// the scene reader in this process, without running the program.
class PngInput : public tarnwick_test::Vexa_Draw_Test {
protected:
    // Reads a scene of one draw {KEY: "image.png", "at": [0, 5]} from the
    // test's folder, with a sink.
    std::optional<vexa_draw::Scene_Error> read_one(const std::string& key, Image_Sink& sink) const {
        // The scene lives only for this call. What the tests look at is the returned error, which
        // is empty on success, and the images that reached the sink.
        Scene scene;
        // The key is spliced in between two raw strings: "png" gives {"at": [0, 5], "png":
        // "image.png", "clip": "c"}. The clip has to be defined under "clips" because the draw
        // names it, and the tests check that its name comes through.
        const std::string text =
            R"({"window": [4, 4], "draws": [{"at": [0, 5], ")" + key + R"(": "image.png", "clip": "c"}],
                "clips": {"c": [[[0, 0], [1, 0], [1, 1]]]}})";
        // The last argument is the folder from which "image.png" is looked up, here the test's
        // own.
        return vexa_draw::read_scene(text, scene, &sink, nullptr, path(""));
    }
};

// One case of PngDecoding: the file to write and the pixels it must become. The stored rows and
// the expected bytes differ wherever the colour type or depth needs converting.
struct Decoding {
    const char* name;
    Png_File png;
    Bytes transparency;  // tRNS
    Bytes rgb32;  // what "png" gives, four bytes a pixel, top row first
};

void PrintTo(const Decoding& decoding, std::ostream* out) { *out << decoding.name; }

// PngInput already brings the gtest fixture, so only WithParamInterface is added. TestWithParam
// would bring in ::testing::Test a second time.
class PngDecoding : public PngInput, public ::testing::WithParamInterface<Decoding> {};

// Writes the case's file, reads it back through a scene and checks both the pixels and that size,
// position and clip arrive with them.
TEST_P(PngDecoding, GivesRgbaPixelsByTheColourTypeRule) {
    ASSERT_TRUE(tarnwick_test::write_png_file(path("image.png"), GetParam().png, GetParam().transparency));
    Image_Sink sink;
    const auto error = read_one("png", sink);
    // The message reads through `error` only when the assertion fails, which is just when there is
    // an error to read.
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

// Two cases worked through. Grey1Bit: 0b10100000 holds the pixels 1, 0, 1 in its top three bits,
// hence white, black, white; the other five bits are padding. PaletteWithTransparency: 0x10 holds
// index 1 and then index 0, so the first pixel is {200, 100, 50} with alpha 9 and the second {5,
// 6, 7} with alpha 255. Images without alpha of their own get 255.
INSTANTIATE_TEST_SUITE_P(
    ColourTypes, PngDecoding,
    ::testing::Values(
        Decoding{"Rgba",
                 png_of(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {{1, 2, 3, 4, 250, 251, 252, 0}}),
                 {},
                 {1, 2, 3, 4, 250, 251, 252, 0}},
        Decoding{"RgbTwoRows",
                 png_of(1, 2, PNG_COLOR_TYPE_RGB, 8, {{10, 20, 30}, {40, 50, 60}}),
                 {},
                 {10, 20, 30, 255, 40, 50, 60, 255}},
        Decoding{"Grey", png_of(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{0, 77}}), {}, {0, 0, 0, 255, 77, 77, 77, 255}},
        // 1-bit grey scales 0 and 1 to 0 and 255.
        Decoding{"Grey1Bit",
                 png_of(3, 1, PNG_COLOR_TYPE_GRAY, 1, {{0b10100000}}),
                 {},
                 {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        Decoding{"GreyAlpha", png_of(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{90, 7}}), {}, {90, 90, 90, 7}},
        // 16 bits scale to 8 with rounding: 0x8080 is 128, 0xFFFF 255, 0x0101 1.
        Decoding{"Rgba16Bit",
                 png_of(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {{0x80, 0x80, 0xFF, 0xFF, 0x01, 0x01, 0x00, 0x00}}),
                 {},
                 {128, 255, 1, 0}},
        // A 4-bit palette with tRNS: entry 1 becomes its colour and alpha 9.
        Decoding{"PaletteWithTransparency",
                 png_of(2, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x10}}, {{{5, 6, 7}}, {{200, 100, 50}}}),
                 {255, 9},
                 {200, 100, 50, 9, 5, 6, 7, 255}}),
    [](const ::testing::TestParamInfo<Decoding>& info) { return std::string(info.param.name); });

// With "png_index8" the palette's colours play no part: packed indices come out one to a byte, in
// the order of the pixels.
TEST_F(PngInput, PngIndex8KeepsTheIndicesOfAPaletteImage) {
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
    // The two rows follow one another without padding, eight bytes for 4 x 2 pixels.
    EXPECT_EQ(pixel_bytes(sink.images[0]), (Bytes{3, 0, 2, 1, 1, 1, 1, 1}));
}

// PNG files byte by byte, for what libpng will not write: a file that
// claims what it does not hold, or breaks the rules of palettes.
std::string big_endian(std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// One chunk; `length`, when given, is what it claims in place of its size.
std::string png_chunk(const std::string& kind, const std::string& data, std::optional<std::uint32_t> length = {}) {
    // A PNG chunk's CRC covers its kind and data but not its length, so a chunk with a false
    // length still carries the right CRC for its bytes.
    const std::string body = kind + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    // Length, kind, data and CRC in that order, so a chunk takes 12 bytes more than its data.
    return big_endian(length ? *length : static_cast<std::uint32_t>(data.size())) + body + big_endian(crc);
}

std::string png_signature_and_header(std::uint32_t width, std::uint32_t height, char bit_depth, char color_type) {
    // IHDR holds 13 bytes: two sizes of four bytes and then five single ones, of which the three
    // zeros are compression, filter and "not interlaced". With the 8 bytes of the signature this
    // comes to 8 + 12 + 13 = 33 bytes.
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           png_chunk("IHDR", big_endian(width) + big_endian(height) + std::string{bit_depth, color_type, 0, 0, 0});
}

// A PNG claiming `width` x `height` RGBA pixels, with an empty IDAT: no
// pixel data at all.
std::string png_header_only(std::uint32_t width, std::uint32_t height) {
    // Depth 8 and colour type 6 mean RGBA. The file is 33 + 12 + 12 = 57 bytes long whatever size
    // it claims, which is the number the error message has to give.
    return png_signature_and_header(width, height, 8, 6) + png_chunk("IDAT", "") + png_chunk("IEND", "");
}

// An 8-bit PNG of colour type `color_type` holding one row of `samples`,
// with a PLTE of `colours` (three bytes each) and a tRNS of `alpha` where
// they are not empty.
std::string png_of_one_row(char color_type, std::uint32_t width, const Bytes& samples, const Bytes& colours,
                           const Bytes& alpha) {
    std::string row(1, '\0');  // filter type 0
    row.append(samples.begin(), samples.end());
    // compressBound is the largest size the deflated row can reach, so the buffer is big enough
    // for any samples.
    std::vector<Bytef> deflated(compressBound(static_cast<uLong>(row.size())));
    // compress reads this as the room in the buffer and overwrites it with the bytes used. Only
    // that many go into IDAT, not the whole buffer.
    uLongf deflated_size = static_cast<uLongf>(deflated.size());
    compress(deflated.data(), &deflated_size, reinterpret_cast<const Bytef*>(row.data()),
             static_cast<uLong>(row.size()));
    // The height is always 1 and the depth 8, so `samples` must hold exactly the bytes of one row:
    // `width` of them for grey or palette images.
    std::string text = png_signature_and_header(width, 1, 8, color_type);
    // The order is fixed by the PNG format: PLTE comes before tRNS, and both come before IDAT.
    if (!colours.empty()) text += png_chunk("PLTE", std::string(colours.begin(), colours.end()));
    if (!alpha.empty()) text += png_chunk("tRNS", std::string(alpha.begin(), alpha.end()));
    return text + png_chunk("IDAT", std::string(reinterpret_cast<const char*>(deflated.data()), deflated_size)) +
           png_chunk("IEND", "");
}

// Colour type 3 is a palette image. At 8 bits each index is one byte, so the number of indices is
// the width.
std::string png_of_indices(const Bytes& indices, const Bytes& colours, const Bytes& alpha = {}) {
    return png_of_one_row(3, static_cast<std::uint32_t>(indices.size()), indices, colours, alpha);
}

// Binary mode keeps the bytes as they are. The stream is a temporary that closes at the end of the
// statement, so the file is complete on return.
void write_bytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Four colours; index 9 has none, and five alpha values are one too many.
const Bytes four_colours{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
// Both files are made at start-up from `four_colours`, so they have to stay below it. Twelve bytes
// are four colours, which makes 0 to 3 the indices that have one.
const std::string index_past_the_palette = png_of_indices({0, 9, 2}, four_colours);
const std::string transparency_past_the_palette = png_of_indices({0, 1, 2}, four_colours, {1, 2, 3, 4, 5});

// A whole 64 x 64 RGB file, then changed by `change`.
std::function<void(const std::string&)> whole_png_then(std::function<void(std::string&)> change) {
    // `change` is captured by copy because the returned function runs long after this call has
    // ended. An ASSERT failing inside it marks the test as failed but leaves only this function.
    return [change](const std::string& path) {
        ASSERT_TRUE(tarnwick_test::write_png_file(
            path, png_of(64, 64, PNG_COLOR_TYPE_RGB, 8, std::vector<Bytes>(64, Bytes(192, 7)))));
        // The file is read back whole, changed in memory and written anew, so `change` may shorten
        // it as well as alter bytes. A row is 64 x 3 = 192 bytes.
        std::ifstream in(path, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        in.close();
        change(bytes);
        write_bytes(path, bytes);
    };
}

// One case of PngBadInput: how the file comes about, the key that names it, and the words the
// error must contain.
struct Bad_Png {
    const char* name;
    const char* key;
    std::function<void(const std::string& path)> make;  // makes the file at path, or leaves none
    const char* problem;  // part of the message
};

void PrintTo(const Bad_Png& bad, std::ostream* out) { *out << bad.name; }

class PngBadInput : public PngInput, public ::testing::WithParamInterface<Bad_Png> {};

// Covers failures from a missing file to a wrong colour type. Each must come back as an error of
// the scene, naming the draw's key and the file, and not as an image.
TEST_P(PngBadInput, IsASceneErrorAtTheDrawsKey) {
    GetParam().make(path("image.png"));
    Image_Sink sink;
    const auto error = read_one(GetParam().key, sink);
    ASSERT_TRUE(error);
    // For the key "png" this is "draws[0].png", so a user with many draws can find the one at
    // fault.
    EXPECT_EQ(error->place, std::string("draws[0].") + GetParam().key);
    EXPECT_NE(error->problem.find(path("image.png")), std::string::npos) << error->problem;
    EXPECT_NE(error->problem.find(GetParam().problem), std::string::npos) << error->problem;
    // The sink must stay empty: a file that fails part of the way through does not hand over the
    // pixels decoded so far.
    EXPECT_TRUE(sink.images.empty());
}

// Decodes to {1, 2, 3, 255}. Several tests use it where any good file will do.
const Png_File one_rgb_pixel = png_of(1, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}});

// The pixel limit is 16384 x 16384 = 268435456. One row more makes 268451840 and is refused for
// its size, while exactly the limit passes that check and fails on the next one. CutShort removes
// 30 bytes, more than the 12 of IEND, so the cut reaches into the pixel data's chunk.
INSTANTIATE_TEST_SUITE_P(
    Failures, PngBadInput,
    ::testing::Values(
        Bad_Png{"Missing", "png", [](const std::string&) {}, "No such file or directory"},
        Bad_Png{"AFolder", "png", [](const std::string& path) { std::filesystem::create_directory(path); },
                "not a regular file"},
        Bad_Png{"NotAPng", "png", [](const std::string& path) { std::ofstream(path) << "GIF89a"; },
                "is not a good PNG"},
        Bad_Png{"CutShort", "png", whole_png_then([](std::string& bytes) { bytes.resize(bytes.size() - 30); }),
                "is not a good PNG"},
        // The last 12 bytes are the IEND chunk, and its last 4 its CRC.
        Bad_Png{"WithoutIend", "png", whole_png_then([](std::string& bytes) { bytes.resize(bytes.size() - 12); }),
                "is not a good PNG"},
        Bad_Png{"WithABadIendCrc", "png", whole_png_then([](std::string& bytes) { bytes.back() ^= 1; }),
                "is not a good PNG"},
        Bad_Png{"OverThePixelLimit", "png",
                [](const std::string& path) { write_bytes(path, png_header_only(20000, 20000)); },
                "20000 x 20000 pixels, over the limit"},
        Bad_Png{"OneRowPastThePixelLimit", "png",
                [](const std::string& path) { write_bytes(path, png_header_only(16384, 16385)); },
                "16384 x 16385 pixels, over the limit of 268435456 pixels"},
        // Exactly at the limit the size is allowed; the bytes then fall short.
        Bad_Png{"AtThePixelLimitIn57Bytes", "png",
                [](const std::string& path) { write_bytes(path, png_header_only(16384, 16384)); },
                "is not a good PNG: it declares 16384 x 16384 pixels, more than its 57 bytes can hold"},
        Bad_Png{"AChunkClaiming2GBIn44Bytes", "png",
                [](const std::string& path) {
                    // The chunk claims 2147483647 bytes and holds none, so the length has to be
                    // checked against the end of the file before it is believed.
                    write_bytes(path, png_signature_and_header(16, 16, 8, 6) + png_chunk("tEXt", "", 0x7FFFFFFF));
                },
                "is not a good PNG: the file ends before its last chunk"},
        Bad_Png{"APaletteIndexWithoutAColour", "png",
                [](const std::string& path) { write_bytes(path, index_past_the_palette); },
                "is not a good PNG: its pixels use palette index 9, past the 4 entries of its PLTE"},
        Bad_Png{"MoreAlphaValuesThanColours", "png",
                [](const std::string& path) { write_bytes(path, transparency_past_the_palette); },
                "is not a good PNG: libpng drops its tRNS chunk (\"tRNS: invalid\"), and with it the image's "
                "transparency; a palette image's tRNS holds at most one alpha value per PLTE entry, here 4"},
        // A grey image's tRNS is one 16-bit grey level: three bytes are dropped.
        Bad_Png{"GreyTransparencyOfTheWrongLength", "png",
                [](const std::string& path) {
                    write_bytes(path, png_of_one_row(0, 2, {7, 9}, {}, {0, 7, 0}));
                },
                "is not a good PNG: libpng drops its tRNS chunk (\"tRNS: invalid\"), and with it the image's "
                "transparency"},
        Bad_Png{"Index8OfAnRgbImage", "png_index8",
                [](const std::string& path) { ASSERT_TRUE(tarnwick_test::write_png_file(path, one_rgb_pixel)); },
                "is of colour type RGB; \"png_index8\" takes a palette image"}),
    [](const ::testing::TestParamInfo<Bad_Png>& info) { return std::string(info.param.name); });

// The module's path leads to no file either, so the message shows which came first: had the module
// been loaded before the PNG was read, the error would be about the module.
TEST_F(PngInput, ABadPngStopsTheProgramBeforeTheModuleLoads) {
    std::ofstream(path("image.png")) << "not a png";
    const std::string scene = write_scene(R"({"window": [1, 1], "draws": [{"png": "image.png", "at": [0, 0]}]})");
    const Program_Result result = vexa_draw({scene, "-o", path("out.png"), "--module", path("missing.vxm")});
    EXPECT_EQ(result.exit_code, 2);
    // rfind with position 0 can match only at the start, so this checks that the output begins
    // with the text; what follows the path is left open.
    EXPECT_EQ(
        result.standard_error.rfind("vexa-draw: " + scene + ": draws[0].png: the PNG file " + path("image.png"), 0), 0u)
        << result.standard_error;
}

// The check that refuses a dropped tRNS leaves a good one alone: grey level
// 77 (as 16 bits) is transparent.
TEST_F(PngInput, AGreyTransparencyOfTheRightLengthIsKept) {
    // The two tRNS bytes {0, 77} are one 16-bit level, 0 x 256 + 77 = 77. The second pixel has
    // that level and gets alpha 0; the first keeps 255.
    write_bytes(path("image.png"), png_of_one_row(0, 2, {0, 77}, {}, {0, 77}));
    Image_Sink sink;
    const auto error = read_one("png", sink);
    ASSERT_FALSE(error) << error->problem;
    ASSERT_EQ(sink.images.size(), 1u);
    EXPECT_EQ(pixel_bytes(sink.images[0]), (Bytes{0, 0, 0, 255, 77, 77, 77, 0}));
}

TEST_F(PngInput, AnInterlacedFileDecodesAsItsPlainTwin) {
    // 13 x 11: every pass of Adam7 holds pixels, some of them partial rows.
    for (const int color_type : {PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_PALETTE}) {
        SCOPED_TRACE(color_type);
        const bool paletted = color_type == PNG_COLOR_TYPE_PALETTE;
        std::vector<Bytes> rows(11);
        // A pattern that varies along both axes, so that pixels put in the wrong place show up.
        // The remainder keeps palette indices within the five colours: row 1, column 1 gives 38,
        // and 38 % 5 = 3.
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < 13u * (paletted ? 1 : 4); ++c)
                rows[r].push_back(static_cast<std::uint8_t>((r * 31 + c * 7) % (paletted ? 5 : 256)));
        Png_File plain = png_of(13, 11, color_type, 8, rows);
        if (paletted) plain.palette = {{{1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9}}, {{10, 11, 12}}, {{13, 14, 15}}};
        Png_File interlaced = plain;
        // Both files are written from the same rows. Only this flag differs, and it makes the
        // writer go over the rows once for each pass.
        interlaced.interlaced = true;
        Bytes decoded[2];
        for (const bool adam7 : {false, true}) {
            ASSERT_TRUE(tarnwick_test::write_png_file(path("image.png"), adam7 ? interlaced : plain));
            Image_Sink sink;
            const auto error = read_one("png", sink);
            ASSERT_FALSE(error) << error->problem;
            ASSERT_EQ(sink.images.size(), 1u);
            // The flag serves as the index: the plain file's pixels go to 0, the interlaced file's
            // to 1.
            decoded[adam7] = pixel_bytes(sink.images[0]);
        }
        // Without this check two empty results would count as equal. The size is 13 x 11 x 4 = 572
        // bytes.
        EXPECT_EQ(decoded[0].size(), 13u * 11u * 4u);
        EXPECT_EQ(decoded[0], decoded[1]);
    }
}

TEST_F(PngInput, AFileIsDecodedOnceHoweverItIsNamedAndRead) {
    ASSERT_TRUE(tarnwick_test::write_png_file(path("image.png"), one_rgb_pixel));
    ASSERT_TRUE(tarnwick_test::write_png_file(path("copy.png"), one_rgb_pixel));
    // A symlink's target is resolved from the folder the link is in, so the bare name is enough.
    // The hard link below needs full paths, as they would be taken from the current folder.
    ASSERT_EQ(::symlink("image.png", path("link.png").c_str()), 0);
    ASSERT_EQ(::link(path("image.png").c_str(), path("hard.png").c_str()), 0);
    vexa_draw::Png_Images images;
    std::string problem;
    // Returns the bare address of the decoded pixels. It is only compared with others to see
    // whether two finds gave the same decoding, and nothing is read through it.
    const auto find = [&](const std::string& name, vexa_draw::Image_Kind kind = vexa_draw::Image_Kind::rgb32) {
        const auto pixels = images.find(path(name), kind, "draws[0].png", problem);
        EXPECT_TRUE(pixels) << problem;
        return pixels.get();
    };
    const vexa_draw::Png_Pixels* first = find("image.png");
    // A different spelling, a symlink and a hard link all lead to the same device and inode, and
    // so to one decoding.
    for (const char* name : {"./image.png", "link.png", "hard.png"}) EXPECT_EQ(find(name), first) << name;
    // The copy holds the same bytes but is a file of its own: files are matched by identity, not
    // by contents.
    EXPECT_NE(find("copy.png"), first);
    EXPECT_TRUE(images.warnings().empty());

    // Every draw of a scene, on every read through the same store, shares
    // the one decoding.
    ASSERT_TRUE(tarnwick_test::write_png_file(
        path("palette.png"), png_of(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}}, {{{5, 6, 7}}, {{8, 9, 10}}})));
    // Three draws of one file under two spellings and two keys. Indices and colours are different
    // pixels, so the file is decoded once for each kind.
    const std::string scene = R"({"window": [4, 4], "draws": [{"at": [0, 3], "png_index8": "palette.png"},
        {"at": [1, 3], "png_index8": "./palette.png"}, {"at": [0, 2], "png": "palette.png"}]})";
    std::vector<const vexa_draw::Png_Pixels*> shared;
    // Both reads get the same `images`, so the second has to find what the first decoded. That
    // gives six addresses, the same three twice over.
    for (int read = 0; read < 2; ++read) {
        Image_Sink sink;
        Scene decoded;
        const auto error = vexa_draw::read_scene(scene, decoded, &sink, nullptr, path(""), &images);
        ASSERT_FALSE(error) << error->problem;
        ASSERT_EQ(sink.images.size(), 3u);
        for (const Image_Draw& image : sink.images) shared.push_back(image.png.get());
    }
    const vexa_draw::Png_Pixels* indices = find("palette.png", vexa_draw::Image_Kind::index8);
    const vexa_draw::Png_Pixels* colours = find("palette.png");
    EXPECT_NE(indices, colours);
    EXPECT_EQ(shared,
              (std::vector<const vexa_draw::Png_Pixels*>{indices, indices, colours, indices, indices, colours}));
}

TEST_F(PngInput, ThePngFilesOfASceneShareOnePixelLimit) {
    ASSERT_TRUE(
        tarnwick_test::write_png_file(path("six.png"), png_of(3, 2, PNG_COLOR_TYPE_GRAY, 8, {{1, 2, 3}, {4, 5, 6}})));
    ASSERT_TRUE(
        tarnwick_test::write_png_file(path("four.png"), png_of(2, 2, PNG_COLOR_TYPE_GRAY, 8, {{1, 2}, {3, 4}})));
    ASSERT_TRUE(tarnwick_test::write_png_file(path("one.png"), png_of(1, 1, PNG_COLOR_TYPE_GRAY, 8, {{1}})));
    std::string problem;
    const auto rgb32 = vexa_draw::Image_Kind::rgb32;
    // A store limited to 10 pixels in total: six.png brings 3 x 2 = 6 and four.png 2 x 2 = 4,
    // which fills it exactly and is still allowed.
    vexa_draw::Png_Images images(10);
    EXPECT_TRUE(images.find(path("six.png"), rgb32, "", problem)) << problem;
    EXPECT_TRUE(images.find(path("four.png"), rgb32, "", problem)) << problem;
    // Named again, a file brings no pixels of its own.
    EXPECT_TRUE(images.find(path("six.png"), rgb32, "", problem)) << problem;
    // Even one pixel more makes 11. The failed find returns null and puts its reason into
    // `problem`.
    EXPECT_FALSE(images.find(path("one.png"), rgb32, "", problem));
    EXPECT_EQ(problem, "the PNG file " + path("one.png") +
                           " is 1 x 1 pixels, which brings the PNG files of the scene to 11 pixels, over the limit of "
                           "10 pixels for all of them");
    // A new store starts counting from nothing. Here the file is over the limit by itself, 6
    // pixels against 5, so the message speaks of that file alone and not of the scene's total.
    vexa_draw::Png_Images small(5);
    EXPECT_FALSE(small.find(path("six.png"), rgb32, "", problem));
    EXPECT_EQ(problem, "the PNG file " + path("six.png") + " is 3 x 2 pixels, over the limit of 5 pixels");
}

TEST_F(PngInput, WhatIsWrongButReadPastIsSaidOnceAFile) {
    // Under "png" these two files are errors, as the colours or alpha values they need are in
    // doubt. "png_index8" uses only the indices, so the same faults become warnings and the
    // program goes on.
    write_bytes(path("alpha.png"), transparency_past_the_palette);
    write_bytes(path("index.png"), index_past_the_palette);
    const std::string scene = write_scene(R"({"window": [3, 3], "color_system": "indexed",
        "draws": [{"at": [0, 2], "png_index8": "alpha.png"}, {"at": [0, 1], "png_index8": "./alpha.png"},
                  {"at": [0, 0], "png_index8": "index.png"}, {"at": [0, 0], "png_index8": "index.png"}]})");
    const Program_Result result = vexa_draw({scene, "-o", path("out.png")});
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    // The whole output is compared, so a repeated warning would fail the test. Each file is
    // reported at the first draw that names it: draws[0] for alpha.png, though draws[1] spells it
    // differently, and draws[2] for index.png.
    EXPECT_EQ(result.standard_error,
              "vexa-draw: warning: " + scene + ": draws[0].png_index8: the PNG file " + path("alpha.png") +
                  ": libpng: tRNS: invalid\n" + "vexa-draw: warning: " + scene +
                  ": draws[2].png_index8: the PNG file " + path("index.png") +
                  ": its pixels use palette index 9, past the 4 entries of its PLTE; \"png_index8\" draws the "
                  "indices as they are\n");
    // The indices are drawn as they are, 9 included.
    const Png_File png = output_png();
    ASSERT_EQ(png.rows.size(), 3u);
    // Scene rows count up from the bottom while PNG rows start at the top, so the draw at y = 0 is
    // the last of the three rows.
    EXPECT_EQ(png.rows[2], (Bytes{0, 9, 2}));
}

// What a file makes the program hold is bounded by what the file holds,
// whatever its header and chunks claim.
TEST_F(PngInput, ASmallFileCannotMakeTheProgramHoldMuch) {
    // 64 rows of one filter byte and 16384 RGBA pixels, 64 x 65537 = 4194368 bytes. Deflate
    // shrinks data by a factor of about 1032 at best, so over 4000 bytes remain.
    std::string rows_of_zeros(64 * (1 + 4 * 16384), '\0');
    std::vector<Bytef> deflated(compressBound(static_cast<uLong>(rows_of_zeros.size())));
    uLongf deflated_size = static_cast<uLongf>(deflated.size());
    compress(deflated.data(), &deflated_size, reinterpret_cast<const Bytef*>(rows_of_zeros.data()),
             static_cast<uLong>(rows_of_zeros.size()));
    // The cut at 1024 bytes therefore falls inside IDAT. The file has real pixel data to begin
    // with, unlike the one with an empty IDAT, but far too little for the size it declares.
    const std::string cut_at_1_kb =
        (png_signature_and_header(16384, 16384, 8, 6) +
         png_chunk("IDAT", std::string(reinterpret_cast<const char*>(deflated.data()), deflated_size)))
            .substr(0, 1024);
    // 16384 x 16384 pixels of four bytes are 1 GB, the smallest claim here. The bound below, 256 x
    // 1024 kilobytes, is 256 MB.
    const std::pair<const char*, std::string> files[] = {
        {"a 2 GB chunk claimed in 44 bytes",
         png_signature_and_header(16, 16, 8, 6) + png_chunk("tEXt", "", 0x7FFFFFFF)},
        {"16384 x 16384 pixels declared in 57 bytes", png_header_only(16384, 16384)},
        {"16384 x 16384 pixels declared in 1 KB", cut_at_1_kb},
    };
    const std::string scene = write_scene(R"({"window": [4, 4], "draws": [{"at": [0, 3], "png": "image.png"}]})");
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        write_bytes(path("image.png"), bytes);
        // The program runs as a process of its own, so the peak is its own and leaves out the
        // buffers this test has filled.
        const tarnwick_test::Ended_Program ended = wait_for(start_vexa_draw({scene, "-o", path("out.png")}));
        // A program ended by a signal has no exit status, so this has to hold before WEXITSTATUS
        // means anything.
        ASSERT_TRUE(WIFEXITED(ended.status));
        EXPECT_EQ(WEXITSTATUS(ended.status), 2);
        // A quarter of the smallest claim, and far above what the program
        // needs to refuse it under any build.
        EXPECT_LT(ended.peak_kilobytes, 256 * 1024);
    }
}

TEST_F(PngInput, ASceneReadFromADescriptorFindsItsFilesFromTheCurrentFolder) {
    ASSERT_TRUE(tarnwick_test::write_png_file(path("image.png"), one_rgb_pixel));
    // The commands below rely on the scene being written as scene.json.
    write_scene(R"({"window": [1, 1], "draws": [{"at": [0, 0], "png": "image.png"}]})");
    // The first three commands pass the scene through a pipe, the last makes standard input the
    // file itself. In no case does the path given to the program lead to the scene's folder:
    // beside /dev/stdin there is no image.png.
    for (const char* command :
         {R"(cat scene.json | "$0" /dev/stdin -o out.png)", R"(cat scene.json | "$0" /dev/fd/0 -o out.png)",
          R"(cat scene.json | "$0" /proc/self/fd/0 -o out.png)", R"("$0" /dev/stdin -o out.png < scene.json)"}) {
        const Program_Result result = shell(command);
        ASSERT_EQ(result.exit_code, 0) << command << "\n" << result.standard_error;
        EXPECT_EQ(output_png().pixel(0, 0), (Bytes{1, 2, 3, 255})) << command;
    }
}

// TARNWICK_SOURCE_DIR has to be a string literal, as it is joined to the text after it at compile
// time.
const std::string example_folder = TARNWICK_SOURCE_DIR "/tools/vexa_draw/scenes/";

// The JSON rows of a PNG file as stored: indices for a palette image, else
// RGBA pixels.
nlohmann::json json_rows(const Png_File& png) {
    // Made as an array from the start, since a plain json value is null and would be written as
    // null if nothing were added.
    nlohmann::json rows = nlohmann::json::array();
    for (std::uint32_t r = 0; r < png.height; ++r) {
        nlohmann::json row = nlohmann::json::array();
        for (std::uint32_t c = 0; c < png.width; ++c) {
            const Bytes pixel = png.pixel(c, r);
            // One byte becomes a plain number, four become an array: index 5 gives 5, an opaque
            // red pixel [255, 0, 0, 255].
            row.push_back(pixel.size() == 1 ? nlohmann::json(pixel[0]) : nlohmann::json(pixel));
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(PngInput, TheExampleSceneDrawsAsItsPixelsWrittenOutInJson) {
    Png_File sprite, tiles;
    ASSERT_TRUE(tarnwick_test::read_png_file(example_folder + "sprite.png", sprite));
    ASSERT_TRUE(tarnwick_test::read_png_file(example_folder + "tiles.png", tiles));
    // json_rows takes every image that is not a palette image to have four bytes a pixel, so the
    // colour types are settled before it is used.
    ASSERT_EQ(sprite.color_type, PNG_COLOR_TYPE_RGB_ALPHA);
    ASSERT_EQ(tiles.color_type, PNG_COLOR_TYPE_PALETTE);

    // The same scene with every PNG draw turned into a JSON image.
    nlohmann::json scene = nlohmann::json::parse(contents(example_folder + "png_example.json"));
    // The draws are changed in place and keep their other members, such as their position. Every
    // "png" draw gets the sprite and every "png_index8" draw the tiles, so the example may name
    // only these two files.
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
    // This run needs no PNG input at all: its picture and trace are the standard that the example
    // is held to.
    ASSERT_EQ(vexa_draw({inline_scene, "-o", path("inline.png"), "--trace", path("inline.jsonl")}).exit_code, 0);
    // Run elsewhere: the PNG files are found beside the scene, not here.
    const Program_Result result =
        vexa_draw({example_folder + "png_example.json", "-o", path("example.png"), "--trace", path("example.jsonl")});
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    // Pictures and traces are compared byte for byte, so the two runs must agree in what --trace
    // records as well as in the final pixels.
    EXPECT_EQ(contents(path("example.png")), contents(path("inline.png")));
    EXPECT_EQ(contents(path("example.jsonl")), contents(path("inline.jsonl")));

    // And the pixels are the files' own: the sprite's opaque centre pixel
    // (row 3, column 3) at its place on the tiles; a tile's corner index as
    // its palette colour. The sprite at (4, 15): device row 12 is PNG row 7.
    Png_File picture;
    // The comparison above would also hold if both runs were wrong in the same way, so two pixels
    // are checked against the input files directly.
    ASSERT_TRUE(tarnwick_test::read_png_file(path("example.png"), picture));
    // Row y of the scene is PNG row height - 1 - y. In a window 20 high, row 12 becomes 7 and row
    // 17 becomes 2.
    const std::uint32_t window_height = picture.height;
    EXPECT_EQ(picture.pixel(4 + 3, window_height - 1 - (15 - 3)), sprite.pixel(3, 3));
    // For a palette image pixel() gives a single byte, the index, which then picks the colour from
    // the file's own PLTE.
    const std::uint8_t corner = tiles.pixel(0, 0)[0];
    const auto& colour = tiles.palette[corner];
    EXPECT_EQ(picture.pixel(2, window_height - 1 - 17), (Bytes{colour[0], colour[1], colour[2], 255}));
}

}  // namespace
