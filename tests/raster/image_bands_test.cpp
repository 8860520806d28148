// Every level's image loops, run over an image in bands cut by
// Image_Rows::band, leave the colour buffer as one run over the whole image
// leaves it: a band starts each row's source, destination row, mask byte and
// pattern row where the whole walk reaches them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster/highlight_pattern.h"
#include "raster/image_rows.h"
#include "raster/instruction_sets.h"
#include "support/random_cases.h"
#include "vexa/image.h"
#include "white_box/level_printing.h"

namespace tarnwick {
namespace {

using tarnwick_test::Random_Case;

// One seeded image of either kind: source rows and mask rows stepping up or
// down through memory, a destination part off the buffer's column 0, random
// phases and, for Index8, a magic index and a palette.
struct Band_Case {
    Band_Case(Random_Case& random, std::size_t pixel_bytes)
        : width(1 + random.below(90)), height(1 + random.below(40)), column(random.below(40)) {
        const std::size_t row_bytes = width * pixel_bytes + random.below(8);
        source = random.bytes(row_bytes * height);
        const std::size_t mask_row_bytes = (column + width + 7) / 8 + random.below(3);
        mask = random.mask_bytes(mask_row_bytes * height);
        palette = random.bytes(256);
        buffer = VT_Shared_Image(VT_Image::create(static_cast<std::int32_t>(column + width),
                                                  static_cast<std::int32_t>(height),
                                                  static_cast<std::int32_t>(8 * pixel_bytes)));
        const bool rows_up = random.one_in(2);
        const bool mask_up = random.one_in(2);
        rows.src_step = rows_up ? -static_cast<std::int64_t>(row_bytes) : static_cast<std::int64_t>(row_bytes);
        source_first = rows_up ? source.data() + row_bytes * (height - 1) : source.data();
        rows.mask_step =
            mask_up ? -static_cast<std::int64_t>(mask_row_bytes) : static_cast<std::int64_t>(mask_row_bytes);
        rows.mask_byte = (mask_up ? mask.data() + mask_row_bytes * (height - 1) : mask.data()) + column / 8;
        rows.mask_bit = static_cast<std::uint32_t>(column % 8);
        rows.dst_rows = buffer->rows;
        rows.y = static_cast<std::int64_t>(height) - 1;
        rows.x = static_cast<std::int64_t>(column);
        rows.row_count = height;
        rows.pixel_count = width;
        rows.pattern_rows = Highlight_Pattern.data();
        rows.row_phase = random.below(32);
        rows.column_phase = random.below(32);
        rows.magic = random.magic_index();
        rows.palette = palette.data();
        // Cuts anywhere, equal ones giving empty bands.
        for (std::uint32_t k = random.below(5); k > 0; --k) cuts.push_back(random.below(height + 1));
        cuts.push_back(0);
        cuts.push_back(height);
        std::sort(cuts.begin(), cuts.end());
    }

    std::vector<std::uint8_t> buffer_bytes() const {
        std::vector<std::uint8_t> bytes;
        const std::size_t row_bytes = static_cast<std::size_t>(buffer->width) * buffer->bits_per_pixel / 8;
        for (std::int32_t y = 0; y < buffer->height; ++y)
            bytes.insert(bytes.end(), buffer->rows[y], buffer->rows[y] + row_bytes);
        return bytes;
    }
    void clear_buffer(std::uint8_t value) const {
        const std::size_t row_bytes = static_cast<std::size_t>(buffer->width) * buffer->bits_per_pixel / 8;
        for (std::int32_t y = 0; y < buffer->height; ++y) std::fill_n(buffer->rows[y], row_bytes, value);
    }

    // The buffer after the loop runs over the whole image, and after it runs
    // band by band.
    template <class Pixel, class Loop> void expect_bands_match(Loop loop, std::uint64_t seed) {
        const Image_Rows<Pixel> image = rows_of<Pixel>();
        clear_buffer(0x5A);
        loop(image);
        const std::vector<std::uint8_t> whole = buffer_bytes();
        clear_buffer(0x5A);
        for (std::size_t c = 0; c + 1 < cuts.size(); ++c) loop(image.band(cuts[c], cuts[c + 1] - cuts[c]));
        ASSERT_EQ(whole, buffer_bytes()) << "case " << seed << ", " << width << " x " << height << " pixels";
    }

    template <class Pixel> Image_Rows<Pixel> rows_of() const {
        Image_Rows<Pixel> image;
        image.src = reinterpret_cast<const Pixel*>(source_first);
        image.src_step = rows.src_step;
        image.dst_rows = rows.dst_rows;
        image.y = rows.y;
        image.x = rows.x;
        image.row_count = rows.row_count;
        image.pixel_count = rows.pixel_count;
        image.pattern_rows = rows.pattern_rows;
        image.row_phase = rows.row_phase;
        image.column_phase = rows.column_phase;
        image.mask_byte = rows.mask_byte;
        image.mask_bit = rows.mask_bit;
        image.mask_step = rows.mask_step;
        image.magic = rows.magic;
        image.palette = rows.palette;
        return image;
    }

    std::size_t width;
    std::size_t height;
    std::size_t column;
    std::vector<std::uint8_t> source;
    const std::uint8_t* source_first = nullptr;
    std::vector<std::uint8_t> mask;
    std::vector<std::uint8_t> palette;
    VT_Shared_Image buffer;
    Image_Rows<std::uint8_t> rows;  // all but the source, which has the pixel type
    std::vector<std::size_t> cuts;
};

class ImageBands : public ::testing::TestWithParam<Instruction_Set> {};

TEST_P(ImageBands, BandsDrawWhatTheWholeImageDraws) {
    const Pixel_Loops* loops = pixel_loops_for(GetParam());
    ASSERT_NE(loops, nullptr);
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        for (int masked = 0; masked < 2; ++masked) {
            for (int highlighted = 0; highlighted < 2; ++highlighted) {
                SCOPED_TRACE(::testing::Message() << "masked " << masked << ", highlighted " << highlighted);
                Random_Case index8_random(seed);
                Band_Case index8(index8_random, 1);
                index8.expect_bands_match<std::uint8_t>(loops->index8_image[masked][highlighted], seed);
                Random_Case rgb32_random(seed);
                Band_Case rgb32(rgb32_random, 4);
                rgb32.expect_bands_match<VT_RGB32>(loops->rgb32_image[masked][highlighted], seed);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ImageBands, ::testing::ValuesIn(offered_instruction_sets()), level_name);

}  // namespace
}  // namespace tarnwick
