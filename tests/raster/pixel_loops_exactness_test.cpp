// Every row loop at every SIMD level this CPU offers against the scalar
// loops, byte for byte, on seeded random rows; and the alpha rule over every
// (source byte, destination byte, alpha) triple at every level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "raster/instruction_sets.h"
#include "support/canary_buffer.h"
#include "support/pixel_text.h"
#include "support/random_cases.h"
#include "support/reference_model.h"
#include "support/seeded_cases.h"
#include "white_box/level_printing.h"
#include "white_box/reported_levels.h"

namespace tarnwick_test {
namespace {

using tarnwick::Instruction_Set;
using tarnwick::instruction_set_name;
using tarnwick::Pixel_Loops;
using tarnwick::pixel_loops_for;
using tarnwick::Row_Loops;
using tarnwick::row_loops_for;

using tarnwick::level_name;

// One seeded row: the arguments of the loops, a source, a mask, a palette
// and the destination bytes every run starts from.
// A row length and destination misalignment a case is given rather than
// drawn.
struct Row_Shape {
    std::optional<std::size_t> count;
    std::optional<std::size_t> destination_misalignment;
};

struct Row_Case {
    Row_Case(Random_Case& random, std::size_t pixel_bytes, Row_Shape shape = {})
        : count(shape.count ? *shape.count : random.row_length()),
          magic(random.magic_index()),
          row_word(random.pattern_row_word()),
          column_phase(random.below(32)),
          mask_bit(random.below(8)),
          source(count * pixel_bytes, random.misalignment()),
          mask((mask_bit + count + 7) / 8, random.misalignment()),
          palette(256, random.misalignment()),
          destination_misalignment(shape.destination_misalignment ? *shape.destination_misalignment
                                                                  : random.misalignment()) {
        if (pixel_bytes == 1) {
            source.fill(random.index_row(count, magic).data());
        } else {
            source.fill(random.rgb32_row(count).data());
        }
        mask.fill(random.mask_bytes(mask.size()).data());
        palette.fill(random.bytes(256).data());
        destination_start = pixel_bytes == 1 ? random.index_row(count, magic) : random.bytes(count * pixel_bytes);
        if (pixel_bytes == 4 && count != 0 && !random.one_in(4)) {
            // Mostly whole pixels, so mixes see destination alphas 0 and 255 too.
            const auto pixels = random.rgb32_row(count);
            std::memcpy(destination_start.data(), pixels.data(), count * pixel_bytes);
        }
    }

    const std::uint8_t* src8() const { return source.row(); }
    const VT_RGB32* src32() const { return reinterpret_cast<const VT_RGB32*>(source.row()); }

    std::string describe() const {
        std::ostringstream out;
        out << "count " << count << ", magic " << magic << ", source at +"
            << reinterpret_cast<std::uintptr_t>(source.row()) % 64 << ", destination at +" << destination_misalignment
            << ", mask bit " << mask_bit << ", row word 0x" << std::hex << row_word << std::dec << ", column phase "
            << column_phase;
        return out.str();
    }

    std::size_t count;
    std::int32_t magic;
    std::uint32_t row_word;
    std::uint32_t column_phase;
    std::uint32_t mask_bit;
    Canary_Buffer source;
    Canary_Buffer mask;
    Canary_Buffer palette;
    std::size_t destination_misalignment;
    std::vector<std::uint8_t> destination_start;
};

// The loops of one level: its row loops, and its Pixel_Loops for the
// substitutes, scans and palette search.
struct Level_Loops {
    const Pixel_Loops* loops = nullptr;
    const Row_Loops* rows = nullptr;

    static Level_Loops of(Instruction_Set level) { return {pixel_loops_for(level), row_loops_for(level)}; }
};

const Level_Loops& scalar_loops() {
    static const Level_Loops scalar = Level_Loops::of(tarnwick::scalar_instruction_set);
    return scalar;
}

// A loop writing one row, called the same way at every level.
struct Writer {
    std::string name;
    std::function<void(const Level_Loops& level, const Row_Case& c, std::uint8_t* dst)> run;
};

VT_RGB32* pixels(std::uint8_t* bytes) { return reinterpret_cast<VT_RGB32*>(bytes); }

// The row loop of each rule of one pixel kind, and that kind's scratch-row
// substitute.
std::vector<Writer> make_writers(Pixel_Kind kind) {
    std::vector<Writer> writers;
    for (const Writer_Rule rule : Writer_Rules) {
        if (rule.kind != kind) continue;
        const bool m = rule.masked, h = rule.highlighted;
        if (kind == Pixel_Kind::index8) {
            writers.push_back(
                {writer_name(rule) + " row", [m, h](const Level_Loops& l, const Row_Case& c, std::uint8_t* dst) {
                     l.rows->index8[m][h](c.src8(), dst, c.count, c.magic, c.row_word, c.column_phase, c.palette.row(),
                                          c.mask.row(), c.mask_bit);
                 }});
        } else {
            writers.push_back(
                {writer_name(rule) + " row", [m, h](const Level_Loops& l, const Row_Case& c, std::uint8_t* dst) {
                     l.rows->rgb32[m][h](c.src32(), pixels(dst), c.count, c.row_word, c.column_phase, c.mask.row(),
                                         c.mask_bit);
                 }});
        }
    }
    if (kind == Pixel_Kind::index8) {
        writers.push_back({"index8_row_substitute", [](const Level_Loops& l, const Row_Case& c, std::uint8_t* dst) {
                               l.loops->index8_row_substitute(c.src8(), dst, c.count, c.row_word, c.column_phase,
                                                              c.palette.row());
                           }});
    } else {
        writers.push_back({"rgb32_row_substitute", [](const Level_Loops& l, const Row_Case& c, std::uint8_t* dst) {
                               l.loops->rgb32_row_substitute(c.src32(), pixels(dst), c.count, c.row_word,
                                                             c.column_phase);
                           }});
    }
    return writers;
}

const std::vector<Writer> index8_writers = make_writers(Pixel_Kind::index8);
const std::vector<Writer> rgb32_writers = make_writers(Pixel_Kind::rgb32);

// Runs the writer with the scalar loops and with `level`, each on its own
// copy of the case's starting destination, and compares the two
// destinations with their canaries.
::testing::AssertionResult same_destination(const Level_Loops& level, const Writer& writer, const Row_Case& c,
                                            std::size_t pixel_bytes) {
    const std::size_t size = c.destination_start.size();
    Canary_Buffer expected(size, c.destination_misalignment);
    Canary_Buffer actual(size, c.destination_misalignment);
    expected.fill(c.destination_start.data());
    actual.fill(c.destination_start.data());
    writer.run(scalar_loops(), c, expected.row());
    writer.run(level, c, actual.row());
    const auto want = expected.contents();
    const auto got = actual.contents();
    const std::ptrdiff_t at = first_difference(want, got);
    if (at >= 0) {
        const std::ptrdiff_t byte = at - static_cast<std::ptrdiff_t>(Canary_Buffer::canary_bytes);
        auto failure = ::testing::AssertionFailure() << writer.name << " differs at destination byte " << byte
                                                     << ": expected " << int{want[at]} << ", got " << int{got[at]};
        if (pixel_bytes == 4 && byte >= 0 && static_cast<std::size_t>(byte) < size) {
            // The whole pixel, as its bytes r,g,b,a.
            const std::size_t first = static_cast<std::size_t>(at - byte % 4);
            std::uint32_t want_pixel = 0, got_pixel = 0;
            std::memcpy(&want_pixel, want.data() + first, 4);
            std::memcpy(&got_pixel, got.data() + first, 4);
            failure << " (pixel " << byte / 4 << ": expected " << rgb32_text(want_pixel) << ", got "
                    << rgb32_text(got_pixel) << ")";
        }
        return failure << " (" << c.describe() << ")";
    }
    if (!actual.canaries_intact() || !expected.canaries_intact())
        return ::testing::AssertionFailure() << writer.name << " wrote outside its row (" << c.describe() << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult writers_agree(const Level_Loops& level, Random_Case& random,
                                         const std::vector<Writer>& writers, std::size_t pixel_bytes,
                                         Row_Shape shape = {}) {
    const Row_Case c(random, pixel_bytes, shape);
    for (const Writer& writer : writers) {
        auto result = same_destination(level, writer, c, pixel_bytes);
        if (!result) return result;
    }
    return ::testing::AssertionSuccess();
}

class PixelLoopExactness : public ::testing::TestWithParam<Instruction_Set> {
protected:
    void SetUp() override {
        loops_ = Level_Loops::of(GetParam());
        if (loops_.loops) return;
        // Skipped only where the CPU lacks the level.
        const std::string fault = missing_level_fault(GetParam());
        ASSERT_EQ(fault, "");
        GTEST_SKIP() << "this CPU does not offer " << instruction_set_name(GetParam());
    }
    const Level_Loops& level() const { return loops_; }

private:
    Level_Loops loops_;
};

INSTANTIATE_TEST_SUITE_P(Levels, PixelLoopExactness, ::testing::ValuesIn(target_simd_instruction_sets()), level_name);
// A build for an architecture without SIMD levels has nothing to compare.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PixelLoopExactness);

TEST_P(PixelLoopExactness, Index8WritersMatchTheScalarLoops) {
    run_seeded_cases(200000, [&](Random_Case& random) { return writers_agree(level(), random, index8_writers, 1); });
}

TEST_P(PixelLoopExactness, Rgb32WritersMatchTheScalarLoops) {
    run_seeded_cases(200000, [&](Random_Case& random) { return writers_agree(level(), random, rgb32_writers, 4); });
}

// A row for the run scans, from whether each pixel is to be drawable. The
// values leave it to the magic index or the alpha alone: Index8 pixels are
// any index but the magic one or are it, RGB32 pixels have any colour bytes
// and any alpha but 0 or have alpha 0. With a magic value outside 0..255
// every index is drawable.
struct Scan_Row {
    Scan_Row(Random_Case& random, std::size_t pixel_bytes, std::int32_t magic_value, const std::vector<bool>& drawable)
        : count(drawable.size()), magic(magic_value), source(count * pixel_bytes, random.misalignment()) {
        std::vector<std::uint8_t> bytes(count * pixel_bytes);
        const bool magic_is_index = magic >= 0 && magic <= 255;
        for (std::size_t i = 0; i < count; ++i) {
            if (pixel_bytes == 1) {
                std::uint8_t index = random.byte();
                if (magic_is_index && (index == magic) == drawable[i])
                    index = static_cast<std::uint8_t>(drawable[i] ? magic + 1 : magic);
                bytes[i] = index;
            } else {
                const std::uint8_t alpha = !drawable[i] ? 0 : random.one_in(2) ? 255 : 1 + random.below(255);
                const VT_RGB32 pixel{random.byte(), random.byte(), random.byte(), alpha};
                std::memcpy(bytes.data() + 4 * i, &pixel, 4);
            }
        }
        source.fill(bytes.data());
    }

    std::string describe() const {
        std::ostringstream out;
        out << "count " << count << ", magic " << magic << ", source at +"
            << reinterpret_cast<std::uintptr_t>(source.row()) % 64;
        return out.str();
    }

    std::size_t count;
    std::int32_t magic;
    Canary_Buffer source;
};

// Drawable and transparent runs in turn, their lengths leaning to 1 and to
// the 64 pixels of a scan block, so that runs start and end at block
// boundaries and cover whole blocks.
std::vector<bool> random_runs(Random_Case& random, std::size_t count) {
    std::vector<bool> drawable(count);
    bool here = random.one_in(2);
    for (std::size_t i = 0; i < count; here = !here) {
        const std::uint32_t kind = random.below(4);
        const std::size_t length = kind == 0   ? 1 + random.below(3)
                                   : kind == 1 ? 62 + random.below(5)
                                               : 1 + random.below(kind == 2 ? 20 : 300);
        for (const std::size_t end = std::min(count, i + length); i < end; ++i) drawable[i] = here;
    }
    return drawable;
}

// A run scan of one row: the edges it gives, or the answer of the search,
// made into a list of positions so that every scan compares alike. The
// edges go into a table of exactly the room the scans are given, between
// canaries.
struct Scan {
    const char* name;
    std::size_t pixel_bytes;
    std::vector<std::size_t> (*run)(const Pixel_Loops& loops, const Scan_Row& row, std::uint16_t* edges);
};

std::vector<std::size_t> positions(const std::uint16_t* edges, std::size_t n) { return {edges, edges + n}; }

const VT_RGB32* pixels(const Scan_Row& row) { return reinterpret_cast<const VT_RGB32*>(row.source.row()); }

const Scan scans[] = {
    {"index8_run_edges", 1,
     [](const Pixel_Loops& l, const Scan_Row& row, std::uint16_t* edges) {
         return positions(edges, l.index8_run_edges(row.source.row(), row.count, row.magic, edges));
     }},
    {"rgb32_run_edges", 4,
     [](const Pixel_Loops& l, const Scan_Row& row, std::uint16_t* edges) {
         return positions(edges, l.rgb32_run_edges(pixels(row), row.count, edges));
     }},
    {"rgb32_find_transparent", 4,
     [](const Pixel_Loops& l, const Scan_Row& row, std::uint16_t*) {
         return std::vector<std::size_t>{l.rgb32_find_transparent(pixels(row), row.count)};
     }},
};

std::string positions_text(const std::vector<std::size_t>& list) {
    std::ostringstream out;
    for (std::size_t j = 0; j < list.size(); ++j) out << (j == 0 ? "" : " ") << list[j];
    return out.str();
}

// Runs the scan on the row with the scalar loops and with `level`.
::testing::AssertionResult same_scan(const Level_Loops& level, Random_Case& random, const Scan& scan,
                                     std::int32_t magic, const std::vector<bool>& drawable) {
    const Scan_Row row(random, scan.pixel_bytes, magic, drawable);
    const std::size_t room = (row.count + tarnwick::run_edge_spare) * sizeof(std::uint16_t);
    Canary_Buffer want_edges(room, 0), got_edges(room, 0);
    const auto want = scan.run(*scalar_loops().loops, row, reinterpret_cast<std::uint16_t*>(want_edges.row()));
    const auto got = scan.run(*level.loops, row, reinterpret_cast<std::uint16_t*>(got_edges.row()));
    if (!got_edges.canaries_intact())
        return ::testing::AssertionFailure() << scan.name << " wrote past its edges (" << row.describe() << ")";
    if (want != got) {
        return ::testing::AssertionFailure() << scan.name << " gives [" << positions_text(got) << "], expected ["
                                             << positions_text(want) << "] (" << row.describe() << ")";
    }
    return ::testing::AssertionSuccess();
}

TEST_P(PixelLoopExactness, RunScanningMatchesTheScalarLoops) {
    run_seeded_cases(200000, [&](Random_Case& random) -> ::testing::AssertionResult {
        for (const Scan& scan : scans) {
            const std::size_t count = std::min(random.row_length(), tarnwick::run_scan_pixels);
            const std::int32_t magic = random.magic_index();
            auto result = same_scan(level(), random, scan, magic, random_runs(random, count));
            if (!result) return result;
        }
        return ::testing::AssertionSuccess();
    });
}

TEST_P(PixelLoopExactness, NearestEntryMatchesTheScalarLoop) {
    run_seeded_cases(200000, [&](Random_Case& random) -> ::testing::AssertionResult {
        const auto entries = random.palette_entries();
        Canary_Buffer palette(entries.size() * sizeof(VT_Palette_Entry), 4 * random.below(16));
        palette.fill(entries.data());
        // Half the colours are those of an entry, some of them repeated.
        VT_RGB32 color{random.byte(), random.byte(), random.byte(), random.byte()};
        if (random.one_in(2)) color = entries[random.below(256)].color;
        const auto* table = reinterpret_cast<const VT_Palette_Entry*>(palette.row());
        const std::uint8_t want = scalar_loops().loops->nearest_entry(color, table);
        const std::uint8_t got = level().loops->nearest_entry(color, table);
        if (want != got) {
            return ::testing::AssertionFailure()
                   << "nearest_entry gives " << int{got} << ", expected " << int{want} << " for colour " << int{color.r}
                   << ", " << int{color.g} << ", " << int{color.b};
        }
        return ::testing::AssertionSuccess();
    });
}

// Rows shorter than a level's narrowest vector go to the scalar loop inside
// the level's entry points, so seeded rows of those lengths compare scalar
// with scalar. Every length from 0 to past four blocks of 32 pixels, at
// every destination misalignment within a 64-byte vector, reaches each
// level's own code for the ends of rows: the blocks of one vector and of
// the narrower vector, the last block overlapping the one before, the
// second block moved to an aligned address; and for the run scans, rows
// shorter than their 64-pixel block, whole blocks, and a last block
// overlapping the one before, with a run edge at every pixel.
constexpr std::size_t Longest_Tail_Row = 4 * 32 + 40;

class PixelLoopTails : public PixelLoopExactness {};

INSTANTIATE_TEST_SUITE_P(Levels, PixelLoopTails, ::testing::ValuesIn(target_simd_instruction_sets()), level_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PixelLoopTails);

TEST_P(PixelLoopTails, EveryRowLengthAroundTheVectorSizesMatchesTheScalarLoops) {
    Random_Case random(0x7A11);
    for (std::size_t count = 0; count <= Longest_Tail_Row; ++count) {
        for (std::size_t misalignment = 0; misalignment < 64; ++misalignment) {
            const Row_Shape shape{count, misalignment};
            auto result = writers_agree(level(), random, index8_writers, 1, shape);
            if (result) result = writers_agree(level(), random, rgb32_writers, 4, shape);
            ASSERT_TRUE(result) << "row of " << count << " pixels, destination at +" << misalignment;
        }
        // Rows of one change, drawable to transparent or back, at every
        // pixel, and rows of runs.
        for (const Scan& scan : scans) {
            const std::int32_t magic = random.one_in(2) ? 245 : random.magic_index();
            for (std::size_t change = 0; change <= count; ++change) {
                for (const bool drawable_first : {true, false}) {
                    std::vector<bool> drawable(count, !drawable_first);
                    std::fill(drawable.begin(), drawable.begin() + static_cast<std::ptrdiff_t>(change), drawable_first);
                    ASSERT_TRUE(same_scan(level(), random, scan, magic, drawable));
                }
                ASSERT_TRUE(same_scan(level(), random, scan, magic, random_runs(random, count)));
            }
        }
    }
}

// The alpha rule over every triple, at every level including the scalar
// one, against the formula itself. Each alpha is one long row; colour byte c
// of pixel j carries the (source, destination) pair number 3j + c, so a row
// covers all 65536 pairs.
class AlphaRuleAtEachLevel : public ::testing::TestWithParam<Instruction_Set> {};

INSTANTIATE_TEST_SUITE_P(Levels, AlphaRuleAtEachLevel, ::testing::ValuesIn(tarnwick::built_instruction_sets()),
                         level_name);

TEST_P(AlphaRuleAtEachLevel, EveryTripleBlendsByTheFormula) {
    const Row_Loops* rows = row_loops_for(GetParam());
    if (!rows) {
        const std::string fault = missing_level_fault(GetParam());
        ASSERT_EQ(fault, "");
        GTEST_SKIP() << "this CPU does not offer " << instruction_set_name(GetParam());
    }

    constexpr std::size_t count = (65536 + 2) / 3;
    std::vector<std::uint8_t> source(4 * count), destination(4 * count), expected(4 * count);
    for (std::size_t j = 0; j < count; ++j) {
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t pair = (3 * j + c) & 0xFFFF;
            source[4 * j + c] = static_cast<std::uint8_t>(pair & 0xFF);
            destination[4 * j + c] = static_cast<std::uint8_t>(pair >> 8);
        }
        destination[4 * j + 3] = static_cast<std::uint8_t>(j * 7);
    }
    // Off 32-byte alignment but on whole pixels, so the row aligns its stores.
    Canary_Buffer src(4 * count, 3);
    Canary_Buffer dst(4 * count, 12);
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::size_t j = 0; j < count; ++j) {
            source[4 * j + 3] = static_cast<std::uint8_t>(a);
            for (std::size_t c = 0; c < 3; ++c) {
                const std::uint32_t s = source[4 * j + c];
                const std::uint32_t d = destination[4 * j + c];
                expected[4 * j + c] = static_cast<std::uint8_t>((s * a + d * (255 - a)) / 255);
            }
            expected[4 * j + 3] = a == 0 ? destination[4 * j + 3] : 255;
        }
        src.fill(source.data());
        dst.fill(destination.data());
        rows->rgb32[0][0](reinterpret_cast<const VT_RGB32*>(src.row()), pixels(dst.row()), count, 0, 0, nullptr, 0);
        const std::uint8_t* got = dst.row();
        for (std::size_t i = 0; i < 4 * count; ++i) {
            if (got[i] != expected[i]) {
                const std::size_t j = i / 4;
                FAIL() << "alpha " << a << ", pixel " << j << ", byte " << i % 4 << ": source " << int{source[i]}
                       << " over destination " << int{destination[i]} << " gives " << int{got[i]} << ", expected "
                       << int{expected[i]};
            }
        }
        ASSERT_TRUE(dst.canaries_intact()) << "alpha " << a;
    }
}

}  // namespace
}  // namespace tarnwick_test
