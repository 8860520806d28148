#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace tarnwick {

// Threads that draw the bands of one image beside the thread that asks.
// The threads start when the pool is made and wait for work between
// images; handing out an image's bands allocates nothing and starts no
// thread. Destroying the pool joins every thread.
//
// One image at a time: run is called by one thread at a time (the thread
// drawing through the renderer that owns the pool).
class Worker_Pool {
public:
    using Task = void (*)(void* context, std::size_t band) noexcept;

    // A pool of up to `workers` threads; null when not one could be
    // started (or the pool could not be allocated).
    static std::unique_ptr<Worker_Pool> create(int workers) noexcept;
    ~Worker_Pool();
    Worker_Pool(const Worker_Pool&) = delete;
    Worker_Pool& operator=(const Worker_Pool&) = delete;

    int workers() const noexcept { return started_; }

    // Calls task(context, b) once for every band b in [0, bands), on the
    // workers and on the calling thread, and returns when every call has
    // returned; what the calls wrote is then visible to the caller.
    void run(std::size_t bands, Task task, void* context) noexcept;

private:
    Worker_Pool() = default;
    void work() noexcept;
    // Takes bands of the current image until none is left; the mutex is
    // held on entry and on return.
    void take_bands(std::unique_lock<std::mutex>& lock) noexcept;

    std::mutex mutex_;
    std::condition_variable work_ready_;  // bands to take, or stopping
    std::condition_variable image_done_;  // every band of the image drawn
    // The current image, guarded by mutex_.
    Task task_ = nullptr;
    void* context_ = nullptr;
    std::size_t bands_ = 0;
    std::size_t next_band_ = 0;
    std::size_t drawn_bands_ = 0;
    bool stopping_ = false;

    std::unique_ptr<std::thread[]> threads_;
    int started_ = 0;
};

}  // namespace tarnwick
