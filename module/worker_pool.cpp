#include "module/worker_pool.h"

#include <new>
#include <system_error>

namespace tarnwick {

std::unique_ptr<Worker_Pool> Worker_Pool::create(int workers) noexcept {
    if (workers < 1) return nullptr;
    std::unique_ptr<Worker_Pool> pool(new (std::nothrow) Worker_Pool);
    if (!pool) return nullptr;
    pool->threads_.reset(new (std::nothrow) std::thread[static_cast<std::size_t>(workers)]);
    if (!pool->threads_) return nullptr;
    // The threads that could be started serve; a pool without one is none.
    for (; pool->started_ < workers; ++pool->started_) {
        try {
            pool->threads_[static_cast<std::size_t>(pool->started_)] = std::thread(&Worker_Pool::work, pool.get());
        } catch (const std::system_error&) {
            break;
        }
    }
    if (pool->started_ == 0) return nullptr;
    return pool;
}

Worker_Pool::~Worker_Pool() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (int t = 0; t < started_; ++t) threads_[static_cast<std::size_t>(t)].join();
}

void Worker_Pool::run(std::size_t bands, Task task, void* context) noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = task;
    context_ = context;
    bands_ = bands;
    next_band_ = 0;
    drawn_bands_ = 0;
    lock.unlock();
    work_ready_.notify_all();
    lock.lock();
    take_bands(lock);
    image_done_.wait(lock, [this] { return drawn_bands_ == bands_; });
}

void Worker_Pool::take_bands(std::unique_lock<std::mutex>& lock) noexcept {
    while (next_band_ < bands_) {
        const std::size_t band = next_band_++;
        const Task task = task_;
        void* const context = context_;
        lock.unlock();
        task(context, band);
        lock.lock();
        if (++drawn_bands_ == bands_) image_done_.notify_one();
    }
}

void Worker_Pool::work() noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // A worker that wakes after the image is done finds no band left
        // and waits again: it never sees a finished image's task.
        work_ready_.wait(lock, [this] { return stopping_ || next_band_ < bands_; });
        if (stopping_) return;
        take_bands(lock);
    }
}

}  // namespace tarnwick
