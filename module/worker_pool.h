#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <memory>

namespace tarnwick {

// Threads that draw the bands of one image beside the thread that asks.
// The threads start when the pool is made and sleep between images; handing
// out an image's bands allocates nothing and starts no thread. Destroying
// the pool joins every thread.
//
// One image at a time: while the bands of one thread's image are drawn,
// another thread that calls run draws all of its own image's bands itself.
//
// A pool belongs to the process that made it. In a process forked from that
// one its threads are not there: run then draws every band on the calling
// thread, and destroying the pool joins nothing and leaves the pool's locks
// and thread records as they were copied (a thread of the old process may
// have held them at the fork), a few hundred bytes a worker.
class Worker_Pool {
public:
    using Task = void (*)(void* context, std::size_t band) noexcept;

    // A worker's stack. Bands need a few kilobytes of it; the system's
    // default reserves megabytes of address space for every thread.
    static constexpr std::size_t Worker_Stack_Bytes = std::size_t{256} << 10;

    // A pool of up to `workers` threads; null when not one could be
    // started (or the pool could not be allocated).
    static std::unique_ptr<Worker_Pool> create(int workers) noexcept;
    ~Worker_Pool();
    Worker_Pool(const Worker_Pool&) = delete;
    Worker_Pool& operator=(const Worker_Pool&) = delete;

    int workers() const noexcept { return started_; }
    // False in a process forked from the one that made the pool.
    bool made_in_this_process() const noexcept;

    // Calls task(context, b) once for every band b in [0, bands), on the
    // workers and on the calling thread, and returns when every call has
    // returned; what the calls wrote is then visible to the caller. At most
    // Most_Bands bands.
    static constexpr int Band_Bits = 24;
    static constexpr std::size_t Most_Bands = std::size_t{1} << Band_Bits;
    void run(std::size_t bands, Task task, void* context) noexcept;

    // A share of the process's pool: the renderers of one loaded module
    // share one pool, so that the threads of a process do not grow with its
    // renderers. The pool is made when the first share is taken and
    // destroyed (its threads joined) with the last share. A share taken
    // before a fork serves nothing in the child, which takes a share of a
    // pool of its own.
    class Share {
    public:
        Share() noexcept = default;
        Share(Share&& other) noexcept;
        Share& operator=(Share&& other) noexcept;
        ~Share();

        // The pool; null for an empty share and in a forked child.
        Worker_Pool* get() const noexcept;

    private:
        friend class Worker_Pool;
        explicit Share(Worker_Pool* pool) noexcept : pool_(pool) {}
        void release() noexcept;

        Worker_Pool* pool_ = nullptr;
    };

    // A share of this process's pool, made for `workers` threads if there
    // is none yet; empty when the pool was made for another count or no
    // thread could be started.
    static Share share(int workers) noexcept;

private:
    struct State;  // what the workers touch

    Worker_Pool() = default;

    std::unique_ptr<State> state_;
    int started_ = 0;
    pid_t process_ = 0;  // the process that made the pool
    std::atomic<bool> running_{false};  // an image's bands are being handed out
};

}  // namespace tarnwick
