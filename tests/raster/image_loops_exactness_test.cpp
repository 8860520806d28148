// Every level's image loops against the scalar image loops, byte for byte,
// on seeded images: widths around the blocks of 32 and past the aligned
// entry of long rows, more rows than the 32 row phases, source and mask rows
// stepping up or down, rows of the highlight pattern or of any words, and
// destination rows that all lie alike against the vectors or each its own
// way, with the bytes between and around the rows checked too.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "raster/highlight_pattern.h"
#include "raster/image_rows.h"
#include "raster/instruction_sets.h"
#include "support/random_cases.h"
#include "support/seeded_cases.h"
#include "white_box/level_printing.h"
#include "white_box/reported_levels.h"

namespace tarnwick_test {
namespace {

using tarnwick::Image_Rows;
using tarnwick::Instruction_Set;
using tarnwick::Pixel_Loops;
using tarnwick::pixel_loops_for;

// One seeded image and the colour buffer bytes it is drawn into. The rows'
// destinations lie in one block of bytes, 64-byte aligned, each at its own
// offset from its row's start, so that what the loops write outside their
// rows shows too.
// A width and height a case is given rather than drawn.
struct Image_Shape {
    std::size_t width;
    std::size_t height;
};

struct Image_Case {
    Image_Case(Random_Case& random, std::size_t pixel_bytes, std::optional<Image_Shape> shape = {}) {
        switch (random.below(3)) {
        case 0: width = 1 + random.below(64); break;
        case 1: width = 32 * (1 + random.below(4)) + random.below(3); break;
        default: width = 128 + random.below(200); break;
        }
        height = 1 + random.below(70);
        if (shape) {
            width = shape->width;
            height = shape->height;
        }
        const std::size_t row_bytes = width * pixel_bytes + random.below(8);
        source = random.bytes(row_bytes * height);
        if (pixel_bytes == 1) {
            const std::int32_t magic = random.magic_index();
            rows.magic = magic;
            for (std::size_t r = 0; r < height; ++r) {
                const auto indices = random.index_row(width, magic);
                std::memcpy(source.data() + r * row_bytes, indices.data(), width);
            }
        } else {
            for (std::size_t r = 0; r < height; ++r) {
                const auto colors = random.rgb32_row(width);
                std::memcpy(source.data() + r * row_bytes, colors.data(), width * 4);
            }
        }
        const std::uint32_t mask_bit = random.below(8);
        const std::size_t mask_row_bytes = (mask_bit + width + 7) / 8 + random.below(3);
        mask = random.mask_bytes(mask_row_bytes * height);
        palette = random.bytes(256);
        pattern = tarnwick::Highlight_Pattern;
        if (random.one_in(3))
            for (std::uint32_t& word : pattern) word = random.pattern_row_word();

        // Every row at the same offset from 64-byte alignment (a whole
        // number of pixels), or each at its own in one case in three.
        dst_stride = (width * pixel_bytes + 64 + 63) / 64 * 64;
        buffer.resize(dst_stride * height + 64);
        for (std::uint8_t& byte : buffer) byte = random.byte();
        const auto base = reinterpret_cast<std::uintptr_t>(buffer.data());
        const std::size_t aligned = (64 - base % 64) % 64;
        const bool rows_alike = !random.one_in(3);
        const std::size_t shared_offset = pixel_bytes * random.below(64 / static_cast<std::uint32_t>(pixel_bytes));
        for (std::size_t r = 0; r < height; ++r) {
            const std::size_t offset =
                rows_alike ? shared_offset : pixel_bytes * random.below(64 / static_cast<std::uint32_t>(pixel_bytes));
            dst_offsets.push_back(aligned + r * dst_stride + offset);
        }

        const bool rows_up = random.one_in(2);
        const bool mask_up = random.one_in(2);
        src_step = rows_up ? -static_cast<std::int64_t>(row_bytes) : static_cast<std::int64_t>(row_bytes);
        src_first = rows_up ? row_bytes * (height - 1) : 0;
        rows.mask_step =
            mask_up ? -static_cast<std::int64_t>(mask_row_bytes) : static_cast<std::int64_t>(mask_row_bytes);
        mask_first = mask_up ? mask_row_bytes * (height - 1) : 0;
        rows.mask_bit = mask_bit;
        rows.y = static_cast<std::int64_t>(height) - 1;
        rows.x = 0;
        rows.row_count = height;
        rows.pixel_count = width;
        rows.row_phase = random.below(32);
        rows.column_phase = random.below(32);
    }

    // The buffer after `loop` draws the image into a copy of it.
    template <class Pixel> std::vector<std::uint8_t> drawn(void (*loop)(const Image_Rows<Pixel>&)) const {
        std::vector<std::uint8_t> bytes = buffer;
        std::vector<std::uint8_t*> dst_rows(height);
        // Device row y - r holds image row r.
        for (std::size_t r = 0; r < height; ++r) dst_rows[height - 1 - r] = bytes.data() + dst_offsets[r];
        Image_Rows<Pixel> image;
        image.src = reinterpret_cast<const Pixel*>(source.data() + src_first);
        image.src_step = src_step;
        image.dst_rows = dst_rows.data();
        image.y = rows.y;
        image.x = rows.x;
        image.row_count = rows.row_count;
        image.pixel_count = rows.pixel_count;
        image.pattern_rows = pattern.data();
        image.row_phase = rows.row_phase;
        image.column_phase = rows.column_phase;
        image.mask_byte = mask.data() + mask_first;
        image.mask_bit = rows.mask_bit;
        image.mask_step = rows.mask_step;
        image.magic = rows.magic;
        image.palette = palette.data();
        loop(image);
        return bytes;
    }

    std::string describe() const {
        std::string rows_lie = "rows at offsets";
        for (std::size_t r = 0; r < height && r < 4; ++r) rows_lie += " +" + std::to_string(dst_offsets[r] % 64);
        return std::to_string(width) + " x " + std::to_string(height) + " pixels, row phase " +
               std::to_string(rows.row_phase) + ", column phase " + std::to_string(rows.column_phase) + ", " +
               rows_lie + (pattern == tarnwick::Highlight_Pattern ? "" : ", any pattern words");
    }

    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint8_t> source;
    std::size_t src_first = 0;
    std::int64_t src_step = 0;
    std::vector<std::uint8_t> mask;
    std::size_t mask_first = 0;
    std::vector<std::uint8_t> palette;
    std::array<std::uint32_t, 32> pattern{};
    std::size_t dst_stride = 0;
    std::vector<std::uint8_t> buffer;
    std::vector<std::size_t> dst_offsets;
    Image_Rows<std::uint8_t> rows;  // the arguments that have no pixel type
};

template <class Pixel, class Table>::testing::AssertionResult images_agree(const Table& level, const Table& scalar,
                                                                           Random_Case& random,
                                                                           std::optional<Image_Shape> shape = {}) {
    const Image_Case c(random, sizeof(Pixel), shape);
    for (int m = 0; m < 2; ++m) {
        for (int h = 0; h < 2; ++h) {
            const auto want = c.drawn<Pixel>(scalar[m][h]);
            const auto got = c.drawn<Pixel>(level[m][h]);
            if (want != got) {
                std::size_t at = 0;
                while (want[at] == got[at]) ++at;
                return ::testing::AssertionFailure()
                       << (sizeof(Pixel) == 1 ? "index8" : "rgb32") << (m ? " masked" : "") << (h ? " highlighted" : "")
                       << " differs at buffer byte " << at << " (" << c.describe() << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

class ImageLoopExactness : public ::testing::TestWithParam<Instruction_Set> {
protected:
    void SetUp() override {
        loops_ = pixel_loops_for(GetParam());
        if (loops_) return;
        // Skipped only where the CPU lacks the level.
        ASSERT_EQ(missing_level_fault(GetParam()), "");
        GTEST_SKIP() << "this CPU does not offer " << tarnwick::instruction_set_name(GetParam());
    }
    const Pixel_Loops& level() const { return *loops_; }
    static const Pixel_Loops& scalar() { return *pixel_loops_for(tarnwick::scalar_instruction_set); }

private:
    const Pixel_Loops* loops_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Levels, ImageLoopExactness, ::testing::ValuesIn(target_simd_instruction_sets()),
                         tarnwick::level_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ImageLoopExactness);

TEST_P(ImageLoopExactness, Index8ImagesMatchTheScalarLoops) {
    run_seeded_cases(3000, [&](Random_Case& random) {
        return images_agree<std::uint8_t>(level().index8_image, scalar().index8_image, random);
    });
}

TEST_P(ImageLoopExactness, Rgb32ImagesMatchTheScalarLoops) {
    run_seeded_cases(3000, [&](Random_Case& random) {
        return images_agree<VT_RGB32>(level().rgb32_image, scalar().rgb32_image, random);
    });
}

// Images of several MiB, which a level may write with other stores than
// small ones, since which are the faster depends on whether the
// destination stays in the cache.
TEST_P(ImageLoopExactness, LargeImagesMatchTheScalarLoops) {
    Random_Case index8_random(1);
    EXPECT_TRUE(images_agree<std::uint8_t>(level().index8_image, scalar().index8_image, index8_random,
                                           Image_Shape{2304, 2048}));
    Random_Case rgb32_random(2);
    EXPECT_TRUE(
        images_agree<VT_RGB32>(level().rgb32_image, scalar().rgb32_image, rgb32_random, Image_Shape{1152, 1024}));
}

}  // namespace
}  // namespace tarnwick_test
