// The debug check that a mask cache is used by one thread at a time.

#include <gtest/gtest.h>

#include <thread>

#include "mask/mask_cache_user.h"

using tarnwick::Mask_Cache_Data;
using tarnwick::Mask_Cache_User;

namespace {

#ifdef NDEBUG
constexpr bool Checked = false;
#else
// A constant rather than an #ifdef around the tests, so both builds compile them and a release
// build reports them as skipped.
constexpr bool Checked = true;
#endif

TEST(MaskCacheUserDeathTest, SecondThreadInsideOneCacheAborts) {
    if (!Checked) GTEST_SKIP() << "checked in debug builds only";
    // The statement starts a thread, so the child process runs the test binary afresh instead of
    // continuing from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    VT_Counted_Pointer<Mask_Cache_Data> cache(new Mask_Cache_Data);
    EXPECT_DEATH(
        {
            const Mask_Cache_User drawing(cache.get());
            std::thread other([&] { const Mask_Cache_User also(cache.get()); });
            other.join();
        },
        "in use on two threads at once");
}

// Uses nest within a thread, and the cache is released by the time the outer one ends. Joining
// before the check makes sure both destructors have run.
TEST(MaskCacheUser, OneThreadAfterAnotherAndUsesWithinOneThreadPass) {
    if (!Checked) GTEST_SKIP() << "checked in debug builds only";
    VT_Counted_Pointer<Mask_Cache_Data> cache(new Mask_Cache_Data);
    for (int round = 0; round < 3; ++round) {
        std::thread drawing([&] {
            const Mask_Cache_User outer(cache.get());
            const Mask_Cache_User inner(cache.get());  // the same thread again
        });
        drawing.join();
        EXPECT_EQ(cache->user.load(), std::thread::id{}) << "the cache is left free for the next thread";
    }
}

}  // namespace
