// Rectangles, row steps and pattern origins at the 32-bit limits through
// every writer and forwarder, in guarded memory and against the reference
// model. Widths and heights here reach 2^32 - 1 and row offsets 2^62, so any
// size or offset computed in 32 bits overflows; the sanitizer build reports
// that as undefined behaviour, and a wrong clip shows in the comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "white_box/routine_runner.h"

namespace tarnwick_test {
namespace {

constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();

struct Limit_Rectangle {
    const char* name;
    VT_DCI_Point start;
    VT_DCI_Point end;
};

const Limit_Rectangle Rectangles[] = {
    {"every device pixel", {Min, Max}, {Max, Min}},
    {"rows of 2^32 pixels", {Min, 2}, {Max, 0}},
    {"columns of 2^32 rows", {-3, Max}, {4, Min}},
    {"one pixel at the top right corner of the plane", {Max, Max}, {Max, Max}},
    {"one pixel at the bottom left corner of the plane", {Min, Min}, {Min, Min}},
    {"empty by 2^32 - 3 columns", {Max - 2, 3}, {Min, 1}},
    {"empty by 2^32 - 1 rows", {0, Min}, {5, Max}},
    {"wide rows ending at the largest column", {Max - 4200, 2}, {Max, 0}},
    {"wide rows from the smallest column", {Min, 2}, {Min + 4200, 0}},
    {"from inside the buffer to the largest column", {3, 1}, {Max, 0}},
    {"from the smallest column into the buffer", {Min, 1}, {3, 0}},
    {"from the largest row down into the buffer", {2, Max}, {9, 0}},
};

const std::int32_t Row_Steps[] = {0, 1, -1, 4095, Max, Min};

const VT_DCI_Point Pattern_Origins[] = {{0, 0}, {Max, Min}, {Min, Max}};

// A buffer of one row, so that however tall a rectangle is, the writers
// read one source row, which may then lie any distance from the next;
// three rows for the rest.
Image_Case limit_case(const Limit_Rectangle& rectangle, std::int32_t row_step, VT_DCI_Point origin,
                      std::int32_t buffer_height, std::uint64_t seed) {
    Image_Case c = make_image_case(seed);
    c.buffer_width = 40;
    c.buffer_height = buffer_height;
    c.mask_width = 37;  // narrower than the buffer and not a whole number of bytes
    c.mask_height = buffer_height;
    c.index8_buffer_bits = 8;
    c.rgb32_buffer_bits = 32;
    set_rectangle(c, rectangle.start, rectangle.end);
    c.source.zero_step = row_step == 0;
    c.source.lone_row_step = row_step;
    c.source.negative_step = row_step < 0;
    c.pattern_origin = origin;
    return c;
}

// Whether a host could hold such an image: the first row inside the buffer
// must lie within the address space from the image's first row.
bool addressable(const Image_Case& c, std::int32_t row_step) {
    const std::int64_t first_visible_row = std::max<std::int64_t>(0, std::int64_t{c.start.y} - (c.buffer_height - 1));
    const std::int64_t step = row_step < 0 ? -std::int64_t{row_step} : row_step;
    return first_visible_row * step <= (std::int64_t{1} << 44);
}

TEST(SizeLimits, RectanglesAtThe32BitLimitsDrawExactlyTheirVisiblePart) {
    std::uint64_t seed = 0;
    for (const Limit_Rectangle& rectangle : Rectangles) {
        for (const std::int32_t row_step : Row_Steps) {
            for (const VT_DCI_Point origin : Pattern_Origins) {
                for (const std::int32_t buffer_height : {1, 3}) {
                    const Image_Case c = limit_case(rectangle, row_step, origin, buffer_height, ++seed);
                    if (!addressable(c, row_step)) continue;
                    Guarded_Case guarded(c);
                    for (const Routine routine : All_Routines) {
                        if (!guarded.applies(routine)) continue;
                        note_running_case(seed, routine_name(routine), "selected");
                        const std::string difference =
                            guarded.difference(routine, guarded.expected(routine), guarded.run(routine));
                        EXPECT_TRUE(difference.empty())
                            << rectangle.name << ", row step " << row_step << ", pattern origin (" << origin.x << ", "
                            << origin.y << "), buffer height " << buffer_height << ", " << routine_name(routine) << ": "
                            << difference;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick_test
