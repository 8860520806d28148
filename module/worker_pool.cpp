#include "module/worker_pool.h"

#include <algorithm>
#include <functional>
#include <new>
#include <system_error>

namespace tarnwick {
namespace {

// How long the calling thread polls for the workers' last bands before it
// sleeps: they are a band each at most, and waking from a sleep can take
// longer than drawing one.
constexpr int Polls_Before_Sleeping = 4096;

}  // namespace

std::unique_ptr<Worker_Pool> Worker_Pool::create(int workers) noexcept {
    if (workers < 1) return nullptr;
    std::unique_ptr<Worker_Pool> pool(new (std::nothrow) Worker_Pool);
    if (!pool) return nullptr;
    pool->workers_.reset(new (std::nothrow) Worker[static_cast<std::size_t>(workers)]);
    if (!pool->workers_) return nullptr;
    // The threads that could be started serve; a pool without one is none.
    for (; pool->started_ < workers; ++pool->started_) {
        Worker& worker = pool->workers_[static_cast<std::size_t>(pool->started_)];
        try {
            worker.thread = std::thread(&Worker_Pool::work, pool.get(), std::ref(worker));
        } catch (const std::system_error&) {
            break;
        }
    }
    if (pool->started_ == 0) return nullptr;
    return pool;
}

Worker_Pool::~Worker_Pool() {
    for (int t = 0; t < started_; ++t) {
        Worker& worker = workers_[static_cast<std::size_t>(t)];
        {
            const std::lock_guard<std::mutex> lock(worker.mutex);
            worker.stopping = true;
        }
        worker.wake.notify_one();
        worker.thread.join();
    }
}

void Worker_Pool::run(std::size_t bands, Task task, void* context) noexcept {
    if (bands == 0) return;
    const Image image{++images_, task, context, bands};
    // Every band of the previous image was drawn before it returned, so no
    // thread counts a band into this image's count but its own.
    drawn_bands_.store(0, std::memory_order_relaxed);
    claims_.store(image.number << Band_Bits, std::memory_order_release);
    // The calling thread takes a band too: more workers than bands - 1
    // would find none.
    const std::size_t helpers = std::min(static_cast<std::size_t>(started_), bands - 1);
    for (std::size_t t = 0; t < helpers; ++t) {
        Worker& worker = workers_[t];
        {
            const std::lock_guard<std::mutex> lock(worker.mutex);
            worker.posted = image;
        }
        worker.wake.notify_one();
    }
    draw_bands(image);
    for (int poll = 0; poll < Polls_Before_Sleeping; ++poll) {
        if (drawn_bands_.load(std::memory_order_acquire) == bands) return;
        std::this_thread::yield();
    }
    std::unique_lock<std::mutex> lock(done_mutex_);
    image_done_.wait(lock, [&] { return drawn_bands_.load(std::memory_order_acquire) == bands; });
}

void Worker_Pool::draw_bands(const Image& image) noexcept {
    constexpr std::uint64_t band_mask = (std::uint64_t{1} << Band_Bits) - 1;
    for (;;) {
        std::uint64_t claim = claims_.load(std::memory_order_acquire);
        do {
            if (claim >> Band_Bits != image.number || (claim & band_mask) >= image.bands) return;
        } while (!claims_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel));
        image.task(image.context, static_cast<std::size_t>(claim & band_mask));
        if (drawn_bands_.fetch_add(1, std::memory_order_acq_rel) + 1 == image.bands) {
            // Taking the mutex orders the notification after the caller's
            // test of the count, should it be about to sleep. Late, it only
            // wakes the caller of a later image to test again.
            { const std::lock_guard<std::mutex> lock(done_mutex_); }
            image_done_.notify_one();
        }
    }
}

void Worker_Pool::work(Worker& self) noexcept {
    std::unique_lock<std::mutex> lock(self.mutex);
    std::uint64_t seen = 0;
    for (;;) {
        self.wake.wait(lock, [&] { return self.stopping || self.posted.number != seen; });
        if (self.stopping) return;
        const Image image = self.posted;
        seen = image.number;
        lock.unlock();
        draw_bands(image);
        lock.lock();
    }
}

}  // namespace tarnwick
