// The host library's size arithmetic at the 32-bit limits: images, views,
// mask rasters and output devices whose sizes cannot be held are refused
// before anything is allocated, and an output device stores exactly the
// pixels of a rectangle inside its window however far the rectangle
// reaches. Run under the sanitizer build, any size computed in 32 bits
// overflows and is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "vexa/vexa.h"

namespace {

// Negating Min or adding 1 to Max overflows 32 bits, which is why the expressions below widen to
// 64 bits before they calculate.
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();

struct Image_Size {
    std::int32_t width;
    std::int32_t height;
    std::int32_t bits_per_pixel;
    // In bytes. The refused values include 0, 3 and negative numbers, while 1, 16 and 32 occur
    // with otherwise valid sizes.
    std::int32_t row_alignment;
};

TEST(ImageSizeLimits, SizesThatCannotBeHeldAreRefused) {
    // The first nine entries have a negative size, an unsupported depth or a bad alignment. The
    // others are valid in these respects and fail on the row length alone, as with 2^29 pixels of
    // 4 bytes.
    const Image_Size refused[] = {
        {-1, 1, 8, 16},          {1, -1, 8, 16},  {Min, Min, 32, 16}, {1, 1, 24, 16},
        {1, 1, 0, 16},           {1, 1, 8, 0},    {1, 1, 8, 3},       {1, 1, 8, -16},
        {1, 1, 8, Min},          {Max, 1, 8, 16},  // the row, padded to 16 bytes, passes 2^31 - 1 bytes
        {Max / 4 + 1, 1, 32, 1},  // a row of 2^31 bytes
        {Max, 0, 32, 16},  // no rows, but a row would not fit 32 bits
        {Max, Max, 32, 1},  // 2^33 bytes a row
        {1 << 29, 1, 32, 1},  // 2^31 bytes a row
    };
    for (const Image_Size& size : refused) {
        VT_Image* image = VT_Image::create(size.width, size.height, size.bits_per_pixel, size.row_alignment);
        EXPECT_EQ(image, nullptr) << size.width << " x " << size.height << " x " << size.bits_per_pixel
                                  << " bits, rows aligned to " << size.row_alignment;
        // Deleting null does nothing; if an image is returned after all, this keeps the failed
        // expectation from leaking it as well.
        delete image;
    }
}

TEST(ImageSizeLimits, TheLongestRowOfAnImageWithoutRowsIsStillHeld) {
    // (2^31 - 1) one-bit pixels are 2^28 bytes, padded to 32: a row length
    // that fits 32 bits, for an image of no rows and so no storage.
    const VT_Shared_Image image(VT_Image::create(Max, 0, 1, 32));
    ASSERT_TRUE(image);
    // Rounded up to whole bytes, (2^31 - 1 + 7) / 8 gives 2^28, already a multiple of 32, so the
    // padding adds nothing.
    EXPECT_EQ(image->row_bytes, 1 << 28);
    EXPECT_EQ(image->rows, nullptr);
}

TEST(ImageSizeLimits, ViewsTakeEveryRowStepTheirRowsFitIn) {
    std::vector<std::uint8_t> storage(64);
    // The middle of the storage, leaving 32 bytes on either side for views that step up or down.
    std::uint8_t* const base = storage.data() + 32;
    {
        // A single row never needs the step to reach another one, so even the most negative step
        // is accepted. Its size has no 32-bit counterpart, so a check that negates it must do so
        // in 64 bits.
        const VT_Shared_Image view(VT_Image::create_view(4, 1, 8, base, Min));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->rows[0], base);
        EXPECT_EQ(view->row_bytes, Min);
    }
    {
        const VT_Shared_Image view(VT_Image::create_view(4, 3, 8, base, -4));
        ASSERT_TRUE(view);
        // With a negative step the storage pointer belongs to the last row. Three rows at step -4
        // put row 2 at base, row 1 at base - 4 and row 0 at base - 8.
        EXPECT_EQ(view->rows[2], base);
        EXPECT_EQ(view->rows[0], base - 8);
    }
    // Eight one-bit pixels fill exactly one byte, so a step of 1 is just enough; the ninth pixel
    // in the list below needs a second byte.
    const VT_Shared_Image one_bit(VT_Image::create_view(8, 1, 1, base, 1));
    EXPECT_TRUE(one_bit);
    struct Refused_View {
        std::int32_t width;
        std::int32_t height;
        std::int32_t bits_per_pixel;
        std::uint8_t* storage;
        std::int32_t row_bytes;
    };
    // A row must fit into the size of the step, whatever its sign: 5 bytes do not fit 4 or -4. The
    // last entry is the closest case, where Max bytes meet a step of size 2^31 - 2, one byte too
    // few.
    const Refused_View refused[] = {
        {5, 1, 8, base, 4},    {5, 1, 8, base, -4},     {9, 1, 1, base, 1},
        {2, 1, 32, base, 7},   {-1, 1, 8, base, 4},     {1, -1, 8, base, 4},
        {1, 1, 8, nullptr, 1}, {Max, 1, 32, base, Max}, {Max, 1, 8, base, Min + 2},
    };
    for (const Refused_View& v : refused) {
        VT_Image* view = VT_Image::create_view(v.width, v.height, v.bits_per_pixel, v.storage, v.row_bytes);
        EXPECT_EQ(view, nullptr) << v.width << " x " << v.height << " x " << v.bits_per_pixel << ", row step "
                                 << v.row_bytes;
        delete view;
    }
}

TEST(MaskSizeLimits, NegativeWindowSizesGiveARasterWithoutPixels) {
    VT_Counted_Pointer<VT_Contour_Data> contours(new VT_Contour_Data);
    // A contour with real edges, so that rasterizing has work to do even though the raster has no
    // pixels to receive it.
    contours->contours.push_back({{-10.0, -10.0}, {10.0, -10.0}, {10.0, 10.0}});
    for (const VT_Int_XY size : {VT_Int_XY{Min, Min}, VT_Int_XY{-1, 5}, VT_Int_XY{7, Min}}) {
        Frame_Buffer_Mask mask;
        EXPECT_EQ(mask.establish_configuration(size.x, size.y, Max, Min), 0);
        ASSERT_TRUE(mask.image);
        // Each dimension is clamped to 0 on its own: -1 x 5 becomes 0 x 5, and 7 x Min becomes 7 x
        // 0.
        EXPECT_EQ(mask.image->width, size.x < 0 ? 0 : size.x);
        EXPECT_EQ(mask.image->height, size.y < 0 ? 0 : size.y);
        mask.clear_and_rasterize_mask(VT_Contour_Set(contours.get()));
        // The key is updated even when there was nothing to draw, so the mask counts as holding
        // this contour set.
        EXPECT_EQ(mask.contour_key, contours->serial);
    }
}

TEST(OutputDeviceSizeLimits, WindowsThatCannotBeHeldGiveNoDevice) {
    // Unlike an image, which may have no rows, an output device is also refused when just one
    // dimension is 0.
    const VT_Int_XY refused[] = {{0, 1}, {1, 0}, {-1, -1}, {Min, Min}, {Max, 1}, {1 << 29, 1}};
    for (const VT_Int_XY size : refused) {
        for (const std::int32_t system : {0, 1}) {
            if (system == 0 && size.x == (1 << 29)) continue;  // 2^29 one-byte pixels fit a row
            VT_Output_Device* device = VT_Output_Device::create(nullptr, size.x, size.y, VT_Color_System{system}, true);
            EXPECT_EQ(device, nullptr) << size.x << " x " << size.y << ", colour system " << system;
            delete device;
        }
    }
}

// Both corners are inclusive. start holds the left column and the top row, so y falls from start
// to end; a rectangle whose corners are the other way round in either direction is empty.
struct Limit_Rectangle {
    VT_DCI_Point start;
    VT_DCI_Point end;
};

// The pixels of image rows k0 .. k0 + rows - 1, columns i0 .. i0 + columns
// - 1 of an image whose other pixels lie nowhere: the pointer handed on is
// where pixel (0, 0) would be.
struct Partial_Image {
    std::vector<std::uint8_t> bytes;
    std::int64_t k0;
    std::int64_t i0;
    int pixel_bytes;
    std::int32_t row_step;

    // The address may lie gigabytes away from the vector, so it is computed on integers, where
    // unsigned arithmetic wraps instead of being undefined. It becomes usable only after the
    // offset of a held pixel is added back.
    const std::uint8_t* pixels() const {
        return reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(bytes.data()) -
                                                     static_cast<std::uintptr_t>(k0 * row_step + i0 * pixel_bytes));
    }
    // Takes coordinates of the whole image. Subtracting k0 and i0 first keeps the offset small,
    // and the result is valid only for pixels that bytes really holds.
    const std::uint8_t* at(std::int64_t k, std::int64_t i) const {
        return bytes.data() + ((k - k0) * row_step + (i - i0) * pixel_bytes);
    }
};

TEST(OutputDeviceSizeLimits, RectanglesAtThe32BitLimitsStoreOnlyTheirPixelsInsideTheWindow) {
    constexpr std::int32_t W = 6, H = 4;
    // A mix of rectangles that cover the whole window, cut one or more of its edges, lie outside
    // it or are empty. For example, (3, 2)..(Max, 0) leaves columns 3 to 5 of rows 0 to 2.
    const Limit_Rectangle rectangles[] = {
        {{Min, Max}, {Max, Min}}, {{Min, 2}, {Max, 1}},     {{-2, Max}, {3, Min}}, {{Max, Max}, {Max, Max}},
        {{Min, Min}, {Min, Min}}, {{Max - 2, 3}, {Min, 1}}, {{0, Min}, {5, Max}},  {{3, 2}, {Max, 0}},
        {{Min, 1}, {2, 0}},       {{4, Max}, {9, 2}},
    };
    for (const std::int32_t system : {0, 1}) {
        VT_Counted_Pointer<VT_Output_Device> device(
            VT_Output_Device::create(nullptr, W, H, VT_Color_System{system}, false));
        ASSERT_TRUE(device);
        const VT_Image& buffer = device->buffer();
        const int buffer_bytes = system == 0 ? 1 : 4;
        for (const Limit_Rectangle& r : rectangles) {
            for (const int slot : {97, 101}) {
                const int pixel_bytes = slot == 97 ? 4 : 1;
                // From Min to Max this is 2^32 columns, which 32 bits cannot hold. Reversed
                // corners give zero or less, and then no pixel counts as inside.
                const std::int64_t width = std::int64_t{r.end.x} - r.start.x + 1;
                const std::int64_t height = std::int64_t{r.start.y} - r.end.y + 1;
                Partial_Image image;
                // The first image row that can fall into the window, whose top row is H - 1. A
                // start.y of Max gives Max - 3, and a start.y of 2 gives -1, raised to 0.
                image.k0 = std::max<std::int64_t>(0, std::int64_t{r.start.y} - (H - 1));
                // The image column at window column 0: a start.x of -2 gives 2, and Min gives
                // 2^31, which is why the value is widened before it is negated.
                image.i0 = std::max<std::int64_t>(0, -std::int64_t{r.start.x});
                image.pixel_bytes = pixel_bytes;
                // Only W columns are held, so rows follow each other at this distance however wide
                // the rectangle is.
                image.row_step = W * pixel_bytes;
                image.bytes.resize(static_cast<std::size_t>(H * W * pixel_bytes));
                // At most 96 bytes are filled. As 7 is odd, their values all differ, and none is
                // 0xEE, which would first appear at b = 107, so image data can't be mistaken for
                // an untouched buffer byte.
                for (std::size_t b = 0; b < image.bytes.size(); ++b)
                    image.bytes[b] = static_cast<std::uint8_t>(b * 7 + 1);
                // Marks each buffer byte as untouched before the call, since the same device
                // serves all rectangles and both slots.
                for (std::int32_t y = 0; y < H; ++y)
                    for (std::int32_t b = 0; b < W * buffer_bytes; ++b) buffer.rows[y][b] = 0xEE;

                // With this packing the four bytes of a pixel are expected in a 32-bit buffer in
                // the order they have in the image.
                const VT_Packing packing{{3, 0, 1, 2}};
                if (slot == 97) {
                    const Action_Slot& s = device->actions[97];
                    vt_slot_function<97>(s)(s.renderer, nullptr, &r.start, &r.end, image.row_step,
                                            reinterpret_cast<const VT_RGB32*>(image.pixels()), 256, &packing);
                } else {
                    const Action_Slot& s = device->actions[101];
                    vt_slot_function<101>(s)(s.renderer, nullptr, &r.start, &r.end, image.row_step, image.pixels());
                }

                for (std::int32_t y = 0; y < H; ++y) {
                    for (std::int32_t x = 0; x < W; ++x) {
                        // Image row 0 lies at start.y and later rows at smaller y, so the row
                        // index counts down from start.y while the column index counts up from
                        // start.x.
                        const std::int64_t k = std::int64_t{r.start.y} - y;
                        const std::int64_t i = std::int64_t{x} - r.start.x;
                        const bool inside = k >= 0 && k < height && i >= 0 && i < width;
                        const std::uint8_t* stored = buffer.rows[y] + x * buffer_bytes;
                        // Without a palette an index v stands for (v, v, v, 255),
                        // and every colour's nearest index is 0.
                        std::uint8_t expected[4] = {0xEE, 0xEE, 0xEE, 0xEE};
                        if (inside) {
                            // Read only for pixels inside, because the image holds no bytes for
                            // the others.
                            const std::uint8_t* source = image.at(k, i);
                            if (system == 1 && slot == 97) std::copy(source, source + 4, expected);
                            if (system == 1 && slot == 101)
                                expected[0] = expected[1] = expected[2] = *source, expected[3] = 255;
                            if (system == 0 && slot == 97) expected[0] = 0;
                            if (system == 0 && slot == 101) expected[0] = *source;
                        }
                        // A one-byte buffer compares expected[0] alone, so the other three entries
                        // don't matter there.
                        for (int b = 0; b < buffer_bytes; ++b)
                            ASSERT_EQ(stored[b], expected[b])
                                << "colour system " << system << ", slot " << slot << ", rectangle (" << r.start.x
                                << ", " << r.start.y << ")..(" << r.end.x << ", " << r.end.y << "), pixel (" << x
                                << ", " << y << ") byte " << b;
                    }
                }
            }
        }
    }
}

TEST(OutputDeviceSizeLimits, PixelsKeepTheBuffersDepthWhenTheColourSystemOptionChanges) {
    // A one-byte buffer told afterwards that the window is 32-bit must not
    // be written four bytes a pixel, and the other way round.
    for (const std::int32_t made_as : {0, 1}) {
        VT_Counted_Pointer<VT_Output_Device> device(
            VT_Output_Device::create(nullptr, 5, 2, VT_Color_System{made_as}, false));
        ASSERT_TRUE(device);
        // Changes the option only after the buffer exists, so option and buffer now disagree about
        // the size of a pixel.
        device->current_renderer_options.set_color_system(VT_Color_System{made_as == 0 ? 1 : 0});
        const VT_Image& buffer = device->buffer();
        const int pixel_bytes = made_as == 0 ? 1 : 4;
        // Runs over row_bytes and not the pixel width, so that any padding at the end of a row is
        // marked and checked too.
        for (std::int32_t y = 0; y < 2; ++y)
            for (std::int32_t b = 0; b < buffer.row_bytes; ++b) buffer.rows[y][b] = 0xEE;
        const std::uint8_t indices[5] = {1, 2, 3, 4, 5};
        // One row of five pixels at y = 1, which leaves row 0 as a witness for writes that run too
        // far.
        const VT_DCI_Point start{0, 1}, end{4, 1};
        const Action_Slot& s = device->actions[101];
        vt_slot_function<101>(s)(s.renderer, nullptr, &start, &end, 5, indices);
        for (std::int32_t b = 0; b < buffer.row_bytes; ++b) {
            std::uint8_t expected = 0xEE;
            // In a four-byte buffer every fourth byte is the 255 and the other three repeat the
            // index: byte 6 belongs to pixel 6 / 4 = 1 and must be 2. Bytes past the fifth pixel
            // keep the fill value.
            if (b < 5 * pixel_bytes) expected = made_as == 0 ? indices[b] : b % 4 == 3 ? 255 : indices[b / 4];
            EXPECT_EQ(buffer.rows[1][b], expected) << "made with colour system " << made_as << ", byte " << b;
            EXPECT_EQ(buffer.rows[0][b], 0xEE) << "made with colour system " << made_as << ", row 0 byte " << b;
        }
    }
}

}  // namespace
