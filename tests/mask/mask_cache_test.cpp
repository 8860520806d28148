// The mask cache: lookup by contour data, most recently used order, reuse of
// the tail once full, and what it does without storage.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mask/mask_cache.h"
#include "mask/select_mask.h"
#include "support/winding_reference.h"

using tarnwick::Mask_Cache_Data;

namespace {

// At 24 pixels a window row is exactly three bytes with no spare bits, and 16 rows hold even the
// tallest triangle, E, which reaches y 14.
constexpr std::int32_t Window_Width = 24;
constexpr std::int32_t Window_Height = 16;

// How often the host configured and rasterised a mask since construction.
struct Host_Calls {
    // The host's counters are running totals, so the totals at construction are the baseline.
    // Construct this right before the selection under test, since earlier builds then drop out of
    // the difference.
    std::int64_t configurations = Frame_Buffer_Mask::configuration_count();
    std::int64_t rasterizations = Frame_Buffer_Mask::rasterization_count();

    std::int64_t configured() const { return Frame_Buffer_Mask::configuration_count() - configurations; }
    std::int64_t rasterized() const { return Frame_Buffer_Mask::rasterization_count() - rasterizations; }
};

// Each test gets a new empty cache and five contour sets, one more than the default capacity of 4,
// so a fifth build has to take over a mask. `sets` keeps the contour data alive for the whole
// test, which lets reference counts and serials be compared after masks are dropped.
class MaskCache : public ::testing::Test {
protected:
    MaskCache() {
        // Five different triangles, and the raster each must give: from the
        // winding rule at pixel centres, not from the host's rasteriser the
        // cache itself calls. The slopes (5 + shift) / 8 put no centre on an
        // edge, so the rule alone decides every bit.
        for (char letter = 'A'; letter <= 'E'; ++letter) {
            auto* data = new VT_Contour_Data;
            // A has shift 0 and corners (1, 1), (9, 1), (9, 6); E has shift 8 and corners (9, 1),
            // (17, 1), (17, 14). Each letter therefore gives a different raster, and a mask left
            // with the wrong contours shows in its bits.
            const double shift = 2 * (letter - 'A');
            data->contours = {{{1 + shift, 1}, {9 + shift, 1}, {9 + shift, 6 + shift}}};
            sets.emplace(letter, VT_Contour_Set(data));
            // `data` is still valid here because the handle stored in `sets` holds a reference to
            // it.
            rasters.emplace(letter, winding_rule_bits(*data));
        }
    }

    // Rows of the window bottom first, bit x of a row in byte x / 8 from the
    // most significant bit, set where the contours clip the pixel away.
    static std::vector<std::uint8_t> winding_rule_bits(const VT_Contour_Data& data) {
        const std::int32_t row_bytes = (Window_Width + 7) / 8;
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(row_bytes * Window_Height), 0);
        for (std::int32_t y = 0; y < Window_Height; ++y)
            for (std::int32_t x = 0; x < Window_Width; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                // The tolerance of 0 checks the assumption the expected raster rests on: a centre
                // lying on an edge would leave its bit to the rasteriser's tie rule.
                EXPECT_FALSE(tarnwick_test::near_an_edge(data, px, py, 0)) << "pixel " << x << ", " << y;
                // Winding number 0 means outside. For A, pixel (8, 1) has its centre at (8.5,
                // 1.5), inside the triangle, so bit 0x80 of byte 1 * 3 + 1 = 4 stays clear, while
                // pixel (0, 0) is outside and sets 0x80 in byte 0.
                if (tarnwick_test::winding_number(data, px, py) == 0)
                    bits[static_cast<std::size_t>(y * row_bytes + x / 8)] |=
                        static_cast<std::uint8_t>(0x80u >> (x % 8));
            }
        return bits;
    }

    // Reading through the rows table makes the result independent of which way up the raster is
    // stored, and leaves out any padding after a row's pixels. A mask without an image gives an
    // empty vector, which equals none of the expected rasters.
    static std::vector<std::uint8_t> bits_of(const Frame_Buffer_Mask& mask) {
        std::vector<std::uint8_t> bits;
        if (!mask.image) return bits;
        const std::int32_t row_bytes = (mask.image->width + 7) / 8;
        for (std::int32_t y = 0; y < mask.image->height; ++y)
            bits.insert(bits.end(), mask.image->rows[y], mask.image->rows[y] + row_bytes);
        return bits;
    }

    Mask_Cache_Data& cache() { return *cache_; }
    const VT_Contour_Set& set(char letter) { return sets.at(letter); }
    // What select_mask answers for these contours and the window.
    const Frame_Buffer_Mask* select(const VT_Contour_Set& contours) {
        return tarnwick::select_mask(cache(), contours, Window_Width, Window_Height);
    }

    // The list from head to tail as the letters of the contour sets its masks
    // hold, after checking the list's links and counts.
    std::string order() {
        // Walks `next` from the head while checking each `prev` against the mask just visited,
        // then compares the last one with `tail` and the count with `mask_count`. An empty list
        // passes with both ends null.
        std::string letters;
        const Mask_Cache_Data& c = cache();
        const Frame_Buffer_Mask* previous = nullptr;
        int length = 0;
        for (const Frame_Buffer_Mask* mask = c.head; mask; mask = mask->next) {
            EXPECT_EQ(mask->prev, previous) << "at position " << length;
            letters += letter_of(*mask);
            previous = mask;
            // Stops a list whose links form a loop; without the break the walk would not end.
            if (++length > c.capacity) {
                ADD_FAILURE() << "list longer than the capacity";
                break;
            }
        }
        EXPECT_EQ(c.tail, previous);
        EXPECT_EQ(c.mask_count, length);
        EXPECT_LE(c.mask_count, c.capacity);
        return letters;
    }

    // Compares serials, the key a mask stores, rather than pointers. Contour data made outside the
    // fixture comes out as '?'.
    char letter_of(const Frame_Buffer_Mask& mask) const {
        for (const auto& [letter, contours] : sets) {
            if (contours.data()->serial == mask.contour_key) return letter;
        }
        return '?';
    }

    VT_Counted_Pointer<Mask_Cache_Data> cache_{new Mask_Cache_Data};
    std::map<char, VT_Contour_Set> sets;
    std::map<char, std::vector<std::uint8_t>> rasters;
};

struct Selection {
    char set;
    const char* order_after;  // head first
    int host_calls;  // configurations, and as many rasterisations
    char reuses;  // the set whose mask object now holds `set`, or 0
};

// Capacity 4: A is built, then found at the head; B, C and D are built; E
// takes A's mask in place; C moves to the head, then is found there.
const Selection worked_sequence[] = {
    {'A', "A", 1, 0},    {'A', "A", 0, 0},      {'B', "BA", 1, 0},   {'C', "CBA", 1, 0},
    {'D', "DCBA", 1, 0}, {'E', "EDCB", 1, 'A'}, {'C', "CEDB", 0, 0}, {'C', "CEDB", 0, 0},
};

// Each step checks the list order, the host calls, the identity of the mask object and its bits.
// `object_of` maps each set to the object holding it, so a rebuild in place can be told from a new
// mask.
TEST_F(MaskCache, WorkedSequence) {
    // E is rasterised into the object that held A, so stale bits would go unnoticed if the two
    // rasters were equal.
    ASSERT_NE(rasters.at('A'), rasters.at('E'));
    std::map<char, const Frame_Buffer_Mask*> object_of;
    for (const Selection& step : worked_sequence) {
        SCOPED_TRACE(std::string("select ") + step.set);
        // Taken before the selection, so that the loop at the end of the step can show the masks
        // behind the head kept their rasters.
        std::map<const Frame_Buffer_Mask*, const VT_Image*> images_before;
        for (const Frame_Buffer_Mask* mask = cache().head; mask; mask = mask->next)
            images_before[mask] = mask->image.get();
        const Host_Calls calls;
        const VT_Allocation_Statistics allocations = VX_Allocation_Statistics();
        const Frame_Buffer_Mask* selected = select(set(step.set));
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected, cache().head);
        EXPECT_EQ(order(), step.order_after);
        EXPECT_EQ(calls.configured(), step.host_calls);
        EXPECT_EQ(calls.rasterized(), step.host_calls);

        const Frame_Buffer_Mask* head = cache().head;
        if (step.reuses) {
            EXPECT_EQ(head, object_of[step.reuses]) << "the tail's object, rebuilt in place";
            // A no longer has a mask once E has its object; dropping the entry keeps one entry per
            // cached mask.
            object_of.erase(step.reuses);
            object_of[step.set] = head;
        } else if (step.host_calls) {
            EXPECT_EQ(object_of.count(step.set), 0u);
            object_of[step.set] = head;
        } else {
            EXPECT_EQ(head, object_of[step.set]) << "found, not rebuilt";
            EXPECT_EQ(VX_Allocation_Statistics().allocations, allocations.allocations);
        }
        if (step.host_calls) {
            // Built with the renderer's window at the device origin.
            ASSERT_TRUE(head->image);
            EXPECT_EQ(head->image->width, Window_Width);
            EXPECT_EQ(head->image->height, Window_Height);
            EXPECT_EQ(head->origin_x, 0);
            EXPECT_EQ(head->origin_y, 0);
        }
        EXPECT_EQ(head->contour_data.get(), set(step.set).data());
        EXPECT_EQ(bits_of(*head), rasters.at(step.set));
        for (const Frame_Buffer_Mask* mask = head->next; mask; mask = mask->next)
            EXPECT_EQ(mask->image.get(), images_before[mask]) << "only the selected mask may be rebuilt";
    }
}

// The hits take the mask from the tail three times (A, B, A) and from third place twice (C, D), so
// both the tail and the inner links are repaired. For example, C leaves "ADCB" between D and B,
// giving "CADB".
TEST_F(MaskCache, HitsMoveTheMaskToTheHeadWithoutRebuildingIt) {
    for (char letter : std::string("ABCD")) ASSERT_TRUE(select(set(letter)));
    ASSERT_EQ(order(), "DCBA");
    // Counted from after the four builds, so the zeros below speak for the hits alone.
    const Host_Calls calls;
    const struct {
        char set;
        const char* order_after;
    } hits[] = {{'A', "ADCB"}, {'C', "CADB"}, {'D', "DCAB"}, {'B', "BDCA"}, {'A', "ABDC"}};
    for (const auto& hit : hits) {
        SCOPED_TRACE(std::string("select ") + hit.set);
        EXPECT_EQ(select(set(hit.set)), cache().head);
        EXPECT_EQ(order(), hit.order_after);
        EXPECT_EQ(cache().head->prev, nullptr);
        EXPECT_EQ(cache().tail->next, nullptr);
    }
    // fetch_mask itself finds the head too.
    const Frame_Buffer_Mask* head = cache().head;
    EXPECT_EQ(cache().fetch_mask(set('A'), Window_Width, Window_Height, 0, 0), head);
    EXPECT_EQ(order(), "ABDC");
    EXPECT_EQ(calls.configured(), 0);
    EXPECT_EQ(calls.rasterized(), 0);
}

// One handle is a copy and the other is made from the data pointer; both lead to the same data
// object and so to the same serial. B is selected in between, so the first lookup has to move A's
// mask forward and the second finds it at the head.
TEST_F(MaskCache, TwoHandlesOnOneContourDataAreOneKey) {
    const VT_Contour_Set same_as_a(set('A'));
    const VT_Contour_Set also_a(set('A').data());
    const Frame_Buffer_Mask* mask_of_a = select(set('A'));
    ASSERT_NE(mask_of_a, nullptr);
    ASSERT_TRUE(select(set('B')));

    const Host_Calls calls;
    EXPECT_EQ(select(also_a), mask_of_a);
    EXPECT_EQ(cache().head, mask_of_a);
    EXPECT_EQ(select(same_as_a), mask_of_a);
    EXPECT_EQ(cache().head, mask_of_a);
    EXPECT_EQ(order(), "AB");
    EXPECT_EQ(calls.configured(), 0);

    // Equal contours in another data object are another key.
    auto* copy = new VT_Contour_Data;
    // Same points, new serial: the lookup misses although the raster would be identical. With room
    // for four, the third mask is added without taking over another.
    copy->contours = set('A').data()->contours;
    const VT_Contour_Set equal_contours(copy);
    const Frame_Buffer_Mask* mask_of_copy = select(equal_contours);
    EXPECT_NE(mask_of_copy, mask_of_a);
    EXPECT_EQ(calls.configured(), 1);
    EXPECT_EQ(cache().mask_count, 3);
}

TEST_F(MaskCache, NoMaskAppliesWithoutContourData) {
    for (char letter : std::string("AB")) ASSERT_TRUE(select(set(letter)));
    const Host_Calls calls;
    EXPECT_EQ(select(VT_Contour_Set()), nullptr);
    EXPECT_EQ(order(), "BA");
    EXPECT_EQ(calls.configured(), 0);
    EXPECT_EQ(calls.rasterized(), 0);
}

TEST_F(MaskCache, ClearDeletesEveryMaskAndKeepsTheCapacity) {
    EXPECT_EQ(cache().capacity, 4);
    // Clearing a cache that has no masks yet must also leave a valid empty list.
    cache().clear();
    EXPECT_EQ(order(), "");
    EXPECT_EQ(cache().capacity, 4);

    for (char letter : std::string("ABC")) ASSERT_TRUE(select(set(letter)));
    // Each mask holds the contour data it was rasterised from.
    EXPECT_EQ(set('A').data()->reference_count.load(), 2);
    const std::int64_t frees = VX_Allocation_Statistics().frees;
    cache().clear();
    EXPECT_EQ(cache().head, nullptr);
    EXPECT_EQ(cache().tail, nullptr);
    EXPECT_EQ(order(), "");
    EXPECT_EQ(cache().capacity, 4);
    for (char letter : std::string("ABC")) EXPECT_EQ(set(letter).data()->reference_count.load(), 1);
    // A lower bound: three mask objects must go, and whatever else they own may add to the number.
    EXPECT_GE(VX_Allocation_Statistics().frees - frees, 3);

    const Host_Calls calls;
    ASSERT_TRUE(select(set('A')));
    EXPECT_EQ(calls.rasterized(), 1) << "a cleared cache builds again";
}

TEST_F(MaskCache, CloneIsAnEmptyCacheOfTheSameCapacity) {
    for (char letter : std::string("AB")) ASSERT_TRUE(select(set(letter)));
    // Different from the default of 4, so a clone that merely started with the default would fail
    // the capacity check.
    cache().capacity = 2;
    VT_Counted_Pointer<VT_Counted> copy(cache().clone());
    ASSERT_TRUE(copy);
    auto* clone = dynamic_cast<Mask_Cache_Data*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, &cache());
    EXPECT_EQ(clone->reference_count.load(), 1) << "ours alone";
    EXPECT_GT(clone->serial, cache().serial);
    EXPECT_EQ(clone->head, nullptr);
    EXPECT_EQ(clone->tail, nullptr);
    EXPECT_EQ(clone->mask_count, 0);
    EXPECT_EQ(clone->capacity, 2);

    // Destroys the clone, whose only reference this is. If the two shared any mask, the walk over
    // the original would run into it.
    copy.reset();
    EXPECT_EQ(order(), "BA") << "the original keeps its masks";
}

TEST_F(MaskCache, FetchMaskPassesItsIntegersToEveryConfiguration) {
    // With room for one mask, the second fetch has to rebuild the first one's object, so both ways
    // to a configuration are covered. The four integers of each fetch differ from one another, so
    // swapped arguments would show.
    cache().capacity = 1;
    const struct {
        char set;
        std::int32_t width, height, x, y;
    } fetches[] = {{'A', 10, 6, 3, 2}, {'B', 5, 9, -4, 7}};  // built, then the tail rebuilt in place
    for (const auto& fetch : fetches) {
        SCOPED_TRACE(std::string("fetch ") + fetch.set);
        const Frame_Buffer_Mask* head = cache().fetch_mask(set(fetch.set), fetch.width, fetch.height, fetch.x, fetch.y);
        EXPECT_EQ(head, cache().head);
        ASSERT_TRUE(head && head->image);
        EXPECT_EQ(head->image->width, fetch.width);
        EXPECT_EQ(head->image->height, fetch.height);
        EXPECT_EQ(head->origin_x, fetch.x);
        EXPECT_EQ(head->origin_y, fetch.y);
        EXPECT_EQ(order(), std::string(1, fetch.set));
    }
}

TEST_F(MaskCache, FirstMaskWithoutStorageLeavesTheListEmpty) {
    const Host_Calls calls;
    const std::int64_t failures = VX_Allocation_Statistics().failures;
    // Fails just the next allocation, the one for the mask object. With no tail to fall back on,
    // the selection gives null before anything is configured.
    VX_Fail_Allocations(0, 1);
    const Frame_Buffer_Mask* selected = select(set('A'));
    VX_Fail_Allocations(0, 0);
    EXPECT_EQ(selected, nullptr);
    EXPECT_EQ(VX_Allocation_Statistics().failures - failures, 1);
    EXPECT_EQ(order(), "");
    EXPECT_EQ(calls.configured(), 0);

    EXPECT_NE(select(set('A')), nullptr);
    EXPECT_EQ(order(), "A") << "the next selection builds the mask";
}

// The list "BA" is below its capacity of 4, so a new mask is tried first; when that fails, the
// tail is rebuilt as if the cache were full. The result is "CB", still two masks.
TEST_F(MaskCache, NewMaskWithoutStorageReusesTheTail) {
    for (char letter : std::string("AB")) ASSERT_TRUE(select(set(letter)));
    const Frame_Buffer_Mask* mask_of_a = cache().tail;
    const Host_Calls calls;
    // Only one allocation fails, so the raster for C can still be allocated when the tail is
    // configured.
    VX_Fail_Allocations(0, 1);
    const Frame_Buffer_Mask* selected = select(set('C'));
    VX_Fail_Allocations(0, 0);
    EXPECT_EQ(selected, mask_of_a);
    EXPECT_EQ(order(), "CB");
    EXPECT_EQ(cache().head, mask_of_a);
    EXPECT_EQ(calls.configured(), 1);
    EXPECT_EQ(calls.rasterized(), 1);
    EXPECT_EQ(set('A').data()->reference_count.load(), 1) << "A's mask no longer holds A";
}

TEST(MaskCacheData, DefaultConstructionAndDestruction) {
    VT_Counted_Pointer<VT_Contour_Data> data(new VT_Contour_Data);
    // Read after `data` is made, so the cache's serial has to lie above it.
    const std::int64_t serial_before = VEXA.object_counter.load();
    auto* cache = new Mask_Cache_Data;
    ASSERT_NE(cache, nullptr);
    // A new object starts with no references; the first counted pointer to take it becomes its
    // owner.
    EXPECT_EQ(cache->reference_count.load(), 0);
    EXPECT_GT(cache->serial, serial_before);
    EXPECT_EQ(cache->head, nullptr);
    EXPECT_EQ(cache->tail, nullptr);
    EXPECT_EQ(cache->mask_count, 0);
    EXPECT_EQ(cache->capacity, 4);

    // The temporary handle is gone at the end of this statement, so the count of 2 is `data` and
    // the mask.
    ASSERT_NE(cache->fetch_mask(VT_Contour_Set(data.get()), 8, 8, 0, 0), nullptr);
    EXPECT_EQ(data->reference_count.load(), 2);
    VT_Counted_Pointer<Mask_Cache_Data> holder(cache);
    holder.reset();  // the last reference: the cache and its mask go
    EXPECT_EQ(data->reference_count.load(), 1);
}

}  // namespace
