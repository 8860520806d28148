// The worker pool on its own: every band of every image drawn exactly once,
// by the workers and the calling thread, and visible to the caller when run
// returns; its threads gone when it is destroyed. Under ThreadSanitizer (the
// thread preset) a missing hand-over between the threads is a reported race.
#include "module/worker_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "support/process_threads.h"

namespace tarnwick {
namespace {

using tarnwick_test::process_thread_count;
using tarnwick_test::thread_count_before_threads;
using tarnwick_test::thread_count_returns_to;

// Plain (non-atomic) counters: a band drawn twice, not at all, or not yet
// when run returns shows in the counts, and unordered access in TSan.
struct Counting_Image {
    std::vector<int> draws;
    std::vector<std::thread::id> drawn_by;
};

void count_band(void* context, std::size_t band) noexcept {
    auto& image = *static_cast<Counting_Image*>(context);
    ++image.draws[band];
    image.drawn_by[band] = std::this_thread::get_id();
}

TEST(WorkerPool, DrawsEveryBandOnceForImageAfterImage) {
    for (const int workers : {1, 3, 7}) {
        const std::unique_ptr<Worker_Pool> pool = Worker_Pool::create(workers);
        ASSERT_TRUE(pool);
        ASSERT_EQ(workers, pool->workers());
        // Band counts below, at and above the thread count, back to back.
        for (int image_number = 0; image_number < 300; ++image_number) {
            const std::size_t bands = 1 + static_cast<std::size_t>(image_number * 7 % 40);
            Counting_Image image{std::vector<int>(bands), std::vector<std::thread::id>(bands)};
            pool->run(bands, count_band, &image);
            for (std::size_t b = 0; b < bands; ++b)
                ASSERT_EQ(1, image.draws[b])
                    << "band " << b << " of " << bands << ", image " << image_number << ", " << workers << " workers";
        }
    }
}

// Bands that each wait until the calling thread and another thread have
// both begun one, so that how soon the workers wake plays no part: workers
// that took the first bands wait for the caller, which then takes one too.
struct Meeting_Image {
    explicit Meeting_Image(std::size_t bands) : drawn_by(bands) {}

    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable arrived;
    bool caller_came = false;
    bool worker_came = false;
    bool met = true;  // false once a band gave up waiting
    std::vector<std::thread::id> drawn_by;
};

void meet_in_band(void* context, std::size_t band) noexcept {
    auto& image = *static_cast<Meeting_Image*>(context);
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(image.mutex);
    (me == image.caller ? image.caller_came : image.worker_came) = true;
    image.arrived.notify_all();
    if (!image.arrived.wait_for(lock, std::chrono::seconds(20), [&] { return image.caller_came && image.worker_came; }))
        image.met = false;
    image.drawn_by[band] = me;
}

TEST(WorkerPool, WorkersAndTheCallingThreadShareTheBands) {
    const std::unique_ptr<Worker_Pool> pool = Worker_Pool::create(3);
    ASSERT_TRUE(pool);
    Meeting_Image image(16);
    pool->run(16, meet_in_band, &image);
    EXPECT_TRUE(image.met) << "the calling thread and a worker never both drew a band";
    const std::set<std::thread::id> threads(image.drawn_by.begin(), image.drawn_by.end());
    EXPECT_GE(threads.size(), 2u);
    EXPECT_TRUE(threads.count(std::this_thread::get_id())) << "the calling thread drew no band";
}

TEST(WorkerPool, ZeroBandsReturnAtOnceAndNoWorkersMakeNoPool) {
    const std::unique_ptr<Worker_Pool> pool = Worker_Pool::create(2);
    ASSERT_TRUE(pool);
    Counting_Image image;
    pool->run(0, count_band, &image);  // would index past the empty counts if it drew
    EXPECT_FALSE(Worker_Pool::create(0));
    EXPECT_FALSE(Worker_Pool::create(-1));
}

TEST(WorkerPool, DestroyingThePoolEndsItsThreads) {
    const int before = thread_count_before_threads();
    std::unique_ptr<Worker_Pool> pool = Worker_Pool::create(5);
    ASSERT_TRUE(pool);
    EXPECT_EQ(before + 5, process_thread_count());
    pool.reset();
    EXPECT_TRUE(thread_count_returns_to(before)) << process_thread_count() << " threads, " << before << " before";
}

}  // namespace
}  // namespace tarnwick
