// The worker pool on its own: every band of every image drawn exactly once,
// by the workers and the calling thread, and visible to the caller when run
// returns, also with two callers at once; small stacks for the workers; the
// shares of the process's pool; its threads gone when it is destroyed. Under ThreadSanitizer (the
// thread preset) a missing hand-over between the threads is a reported race.
#include "module/worker_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <latch>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "support/process_threads.h"

namespace tarnwick {
namespace {

using tarnwick_test::process_thread_count;
using tarnwick_test::thread_count_before_threads;
using tarnwick_test::thread_count_returns_to;

// Plain (non-atomic) counts: a band drawn twice, not at all, or not yet
// when run returns shows in them, and unordered access in TSan.
struct Counting_Image {
    std::vector<int> draws;
    std::chrono::microseconds pause{0};
};

void count_band(void* context, std::size_t band) noexcept {
    auto& image = *static_cast<Counting_Image*>(context);
    if (image.pause.count() > 0) std::this_thread::sleep_for(image.pause);
    ++image.draws[band];
}

TEST(WorkerPool, DrawsEveryBandOnceForImageAfterImage) {
    for (const int workers : {1, 3, 7}) {
        const std::unique_ptr<Worker_Pool> pool = Worker_Pool::create(workers);
        ASSERT_TRUE(pool);
        ASSERT_EQ(workers, pool->workers());
        // Band counts below, at and above the thread count, back to back.
        for (int image_number = 0; image_number < 300; ++image_number) {
            const std::size_t bands = 1 + static_cast<std::size_t>(image_number * 7 % 40);
            Counting_Image image{std::vector<int>(bands)};
            pool->run(bands, count_band, &image);
            for (std::size_t b = 0; b < bands; ++b)
                ASSERT_EQ(1, image.draws[b])
                    << "band " << b << " of " << bands << ", image " << image_number << ", " << workers << " workers";
        }
    }
}

// One band for each worker and one for the caller. The caller's band lasts
// until every worker holds one, so that each thread draws exactly one; the
// workers' bands then last well past the caller's polling for the last band,
// so the caller is asleep when the last one ends, and only that band's end
// can wake it.
struct One_Band_Each {
    explicit One_Band_Each(int worker_count)
        : workers(worker_count), drawn_by(static_cast<std::size_t>(worker_count) + 1), stack_bytes(drawn_by.size()) {}
    const int workers;
    std::thread::id caller;
    std::atomic<int> worker_bands{0};
    std::vector<std::thread::id> drawn_by;
    std::vector<std::size_t> stack_bytes;  // of the thread that drew the band, as the thread library reports it
};

std::size_t own_stack_bytes() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    std::size_t bytes = 0;
    pthread_attr_getstacksize(&attributes, &bytes);
    pthread_attr_destroy(&attributes);
    return bytes;
}

void hold_one_band(void* context, std::size_t band) noexcept {
    auto& image = *static_cast<One_Band_Each*>(context);
    image.drawn_by[band] = std::this_thread::get_id();
    image.stack_bytes[band] = own_stack_bytes();
    if (image.drawn_by[band] != image.caller) {
        image.worker_bands.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return;
    }
    // A worker that was not woken leaves its band to the caller after this.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (image.worker_bands.load() < image.workers && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Runs the image's bands from a thread of its own and waits up to `limit`
// for run to return. A run that does not return keeps the pool and the
// image (neither is freed then), so that the test fails instead of hanging.
bool run_returns_within(std::chrono::seconds limit, std::unique_ptr<Worker_Pool>& pool,
                        std::unique_ptr<One_Band_Each>& image) {
    auto returned = std::make_unique<std::promise<void>>();
    std::future<void> done = returned->get_future();
    std::thread caller([pool = pool.get(), image = image.get(), returned = returned.get()] {
        image->caller = std::this_thread::get_id();
        pool->run(image->drawn_by.size(), hold_one_band, image);
        returned->set_value();
    });
    if (done.wait_for(limit) == std::future_status::ready) {
        caller.join();
        return true;
    }
    caller.detach();
    (void)pool.release();
    (void)image.release();
    (void)returned.release();
    return false;
}

TEST(WorkerPool, EveryWorkerAndTheCallerDrawABandAndTheLastBandEndsTheRun) {
    for (const int workers : {1, 3}) {
        SCOPED_TRACE(::testing::Message() << workers << " workers");
        std::unique_ptr<Worker_Pool> pool = Worker_Pool::create(workers);
        ASSERT_TRUE(pool);
        auto image = std::make_unique<One_Band_Each>(workers);
        ASSERT_TRUE(run_returns_within(std::chrono::seconds(10), pool, image))
            << "run had not returned 10 s after the workers' bands ended";
        const std::set<std::thread::id> threads(image->drawn_by.begin(), image->drawn_by.end());
        EXPECT_EQ(threads.size(), static_cast<std::size_t>(workers) + 1) << "threads drew the bands";
        EXPECT_TRUE(threads.count(image->caller)) << "the calling thread drew no band";
    }
}

// A worker's stack reserves Worker_Stack_Bytes of address space, not the
// system's default of megabytes.
TEST(WorkerPool, WorkersRunOnSmallStacks) {
    std::unique_ptr<Worker_Pool> pool = Worker_Pool::create(2);
    ASSERT_TRUE(pool);
    auto image = std::make_unique<One_Band_Each>(2);
    ASSERT_TRUE(run_returns_within(std::chrono::seconds(10), pool, image));
    for (std::size_t band = 0; band < image->drawn_by.size(); ++band) {
        if (image->drawn_by[band] == image->caller) continue;
        EXPECT_GT(image->stack_bytes[band], 0u);
        EXPECT_LE(image->stack_bytes[band], Worker_Pool::Worker_Stack_Bytes) << "band " << band;
    }
}

// Two threads drawing images on one pool at once: one has the workers, the
// other draws its bands itself; each image is drawn whole, every time.
TEST(WorkerPool, ImagesOfTwoThreadsAtOnceAreEachDrawnWhole) {
    const std::unique_ptr<Worker_Pool> pool = Worker_Pool::create(3);
    ASSERT_TRUE(pool);
    constexpr std::size_t bands = 12;
    constexpr int rounds = 40;
    // Bands slow enough that the two threads' images overlap.
    std::vector<Counting_Image> images(2, Counting_Image{std::vector<int>(bands), std::chrono::microseconds(200)});
    std::latch start(2);
    std::vector<std::thread> threads;
    for (Counting_Image& image : images)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int round = 0; round < rounds; ++round) pool->run(bands, count_band, &image);
        });
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t b = 0; b < bands; ++b)
            EXPECT_EQ(rounds, images[i].draws[b]) << "band " << b << " of image " << i;
}

// Shares of the process's pool hold one pool, made for the count the first
// asked for and joined when the last share goes.
TEST(WorkerPool, SharesOfTheProcessPoolHoldOnePoolUntilTheLastGoes) {
    const int before = thread_count_before_threads();
    Worker_Pool::Share first = Worker_Pool::share(2);
    ASSERT_TRUE(first.get());
    EXPECT_EQ(2, first.get()->workers());
    Worker_Pool::Share second = Worker_Pool::share(2);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_FALSE(Worker_Pool::share(5).get()) << "a share for another count";
    EXPECT_FALSE(Worker_Pool::share(0).get());
    EXPECT_EQ(before + 2, process_thread_count());

    first = Worker_Pool::Share();
    EXPECT_EQ(before + 2, process_thread_count()) << "one share left";
    Worker_Pool::Share moved(std::move(second));
    EXPECT_FALSE(second.get());
    moved = Worker_Pool::Share();
    EXPECT_TRUE(thread_count_returns_to(before)) << process_thread_count() << " threads, " << before << " before";

    const Worker_Pool::Share again = Worker_Pool::share(5);
    ASSERT_TRUE(again.get()) << "a new pool after the last share went";
    EXPECT_EQ(5, again.get()->workers());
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
