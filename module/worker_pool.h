#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace tarnwick {

// Threads that draw the bands of one image beside the thread that asks.
// The threads start when the pool is made and sleep between images; handing
// out an image's bands allocates nothing and starts no thread. Destroying
// the pool joins every thread.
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
    // returned; what the calls wrote is then visible to the caller. At most
    // Most_Bands bands.
    static constexpr int Band_Bits = 24;
    static constexpr std::size_t Most_Bands = std::size_t{1} << Band_Bits;
    void run(std::size_t bands, Task task, void* context) noexcept;

private:
    // Bands are claimed from one atomic word: the image's number above
    // Band_Bits, the next band to draw below. A thread claims only while the
    // number is that of the image it was woken for, so a worker that wakes
    // late never draws a band of a later image with an earlier image's task.
    struct Image {
        std::uint64_t number;
        Task task;
        void* context;
        std::size_t bands;
    };

    // Each worker sleeps on a mutex of its own, so that waking the workers
    // for an image does not make them queue for one lock.
    struct Worker {
        std::mutex mutex;
        std::condition_variable wake;
        Image posted{0, nullptr, nullptr, 0};  // guarded by mutex
        bool stopping = false;  // guarded by mutex
        std::thread thread;
    };

    Worker_Pool() = default;
    void work(Worker& self) noexcept;
    void draw_bands(const Image& image) noexcept;

    std::uint64_t images_ = 0;  // images run so far; the number of the last
    std::atomic<std::uint64_t> claims_{0};
    std::atomic<std::size_t> drawn_bands_{0};
    std::mutex done_mutex_;
    std::condition_variable image_done_;  // every band of the image drawn

    std::unique_ptr<Worker[]> workers_;
    int started_ = 0;
};

}  // namespace tarnwick
