#include "module/worker_pool.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>

namespace tarnwick {
namespace {

// How long the calling thread polls for the workers' last bands before it
// sleeps: they are a band each at most, and waking from a sleep can take
// longer than drawing one.
constexpr int Polls_Before_Sleeping = 4096;

void draw_alone(std::size_t bands, Worker_Pool::Task task, void* context) noexcept {
    for (std::size_t band = 0; band < bands; ++band) task(context, band);
}

}  // namespace

// Bands are claimed from one atomic word: the image's number above
// Band_Bits, the next band to draw below. A thread claims only while the
// number is that of the image it was woken for, so a worker that wakes late
// never draws a band of a later image with an earlier image's task.
struct Worker_Pool::State {
    struct Image {
        std::uint64_t number;
        Task task;
        void* context;
        std::size_t bands;
    };

    // Each worker sleeps on a mutex of its own, so that waking the workers
    // for an image does not make them queue for one lock.
    struct Worker {
        State* state = nullptr;
        std::mutex mutex;
        std::condition_variable wake;
        Image posted{0, nullptr, nullptr, 0};  // guarded by mutex
        bool stopping = false;  // guarded by mutex
        pthread_t thread{};
    };

    static void* work(void* worker) noexcept;
    void draw_bands(const Image& image) noexcept;

    std::uint64_t images = 0;  // images run so far; the number of the last
    std::atomic<std::uint64_t> claims{0};
    std::atomic<std::size_t> drawn_bands{0};
    std::mutex done_mutex;
    std::condition_variable image_done;  // every band of the image drawn
    std::unique_ptr<Worker[]> workers;
};

std::unique_ptr<Worker_Pool> Worker_Pool::create(int workers) noexcept {
    if (workers < 1) return nullptr;
    std::unique_ptr<Worker_Pool> pool(new (std::nothrow) Worker_Pool);
    if (!pool) return nullptr;
    pool->process_ = getpid();
    pool->state_.reset(new (std::nothrow) State);
    if (!pool->state_) return nullptr;
    State& state = *pool->state_;
    state.workers.reset(new (std::nothrow) State::Worker[static_cast<std::size_t>(workers)]);
    if (!state.workers) return nullptr;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return nullptr;
    // A system whose least stack is larger gets that.
    pthread_attr_setstacksize(&attributes, std::max(Worker_Stack_Bytes, static_cast<std::size_t>(PTHREAD_STACK_MIN)));
    // The threads that could be started serve; a pool without one is none.
    for (; pool->started_ < workers; ++pool->started_) {
        State::Worker& worker = state.workers[static_cast<std::size_t>(pool->started_)];
        worker.state = &state;
        if (pthread_create(&worker.thread, &attributes, &State::work, &worker) != 0) break;
    }
    pthread_attr_destroy(&attributes);
    if (pool->started_ == 0) return nullptr;
    return pool;
}

Worker_Pool::~Worker_Pool() {
    if (!state_) return;
    if (!made_in_this_process()) {
        // The workers are threads of another process; their locks may have
        // been held when it forked, so nothing of theirs is touched.
        (void)state_.release();
        return;
    }
    for (int t = 0; t < started_; ++t) {
        State::Worker& worker = state_->workers[static_cast<std::size_t>(t)];
        {
            const std::lock_guard<std::mutex> lock(worker.mutex);
            worker.stopping = true;
        }
        worker.wake.notify_one();
        pthread_join(worker.thread, nullptr);
    }
}

bool Worker_Pool::made_in_this_process() const noexcept { return process_ == getpid(); }

void Worker_Pool::run(std::size_t bands, Task task, void* context) noexcept {
    if (bands == 0) return;
    if (!made_in_this_process() || running_.exchange(true, std::memory_order_acquire)) {
        draw_alone(bands, task, context);
        return;
    }
    State& state = *state_;
    const State::Image image{++state.images, task, context, bands};
    // Every band of the previous image was drawn before it returned, so no
    // thread counts a band into this image's count but its own.
    state.drawn_bands.store(0, std::memory_order_relaxed);
    state.claims.store(image.number << Band_Bits, std::memory_order_release);
    // The calling thread takes a band too: more workers than bands - 1
    // would find none.
    const std::size_t helpers = std::min(static_cast<std::size_t>(started_), bands - 1);
    for (std::size_t t = 0; t < helpers; ++t) {
        State::Worker& worker = state.workers[t];
        {
            const std::lock_guard<std::mutex> lock(worker.mutex);
            worker.posted = image;
        }
        worker.wake.notify_one();
    }
    state.draw_bands(image);
    const auto all_drawn = [&] { return state.drawn_bands.load(std::memory_order_acquire) == bands; };
    bool drawn = false;
    for (int poll = 0; poll < Polls_Before_Sleeping && !drawn; ++poll) {
        drawn = all_drawn();
        if (!drawn) std::this_thread::yield();
    }
    if (!drawn) {
        std::unique_lock<std::mutex> lock(state.done_mutex);
        state.image_done.wait(lock, all_drawn);
    }
    running_.store(false, std::memory_order_release);
}

void Worker_Pool::State::draw_bands(const Image& image) noexcept {
    constexpr std::uint64_t band_mask = (std::uint64_t{1} << Band_Bits) - 1;
    for (;;) {
        std::uint64_t claim = claims.load(std::memory_order_acquire);
        do {
            if (claim >> Band_Bits != image.number || (claim & band_mask) >= image.bands) return;
        } while (!claims.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel));
        image.task(image.context, static_cast<std::size_t>(claim & band_mask));
        if (drawn_bands.fetch_add(1, std::memory_order_acq_rel) + 1 == image.bands) {
            // Taking the mutex orders the notification after the caller's
            // test of the count, should it be about to sleep. Late, it only
            // wakes the caller of a later image to test again.
            { const std::lock_guard<std::mutex> lock(done_mutex); }
            image_done.notify_one();
        }
    }
}

void* Worker_Pool::State::work(void* worker) noexcept {
    Worker& self = *static_cast<Worker*>(worker);
    std::unique_lock<std::mutex> lock(self.mutex);
    std::uint64_t seen = 0;
    for (;;) {
        self.wake.wait(lock, [&] { return self.stopping || self.posted.number != seen; });
        if (self.stopping) return nullptr;
        const Image image = self.posted;
        seen = image.number;
        lock.unlock();
        self.state->draw_bands(image);
        lock.lock();
    }
}

namespace {

// The pool the process's renderers share. Constant-initialised and
// trivially destructible, so that loading and unloading the module runs no
// code for it.
struct Process_Pool {
    // 0 while free, else the process whose thread holds the lock. A holder
    // of another process was copied by fork() while a thread of the parent
    // held the lock; that thread is not in this process, and the lock is
    // taken over.
    std::atomic<pid_t> holder{0};
    pid_t process = 0;  // the process `pool` belongs to
    Worker_Pool* pool = nullptr;
    int asked = 0;  // the workers it was made for
    int shares = 0;
};
constinit Process_Pool process_pool;
static_assert(std::is_trivially_destructible_v<Process_Pool>);

class Process_Pool_Lock {
public:
    Process_Pool_Lock() noexcept {
        const pid_t self = getpid();
        pid_t holder = 0;
        while (!process_pool.holder.compare_exchange_weak(holder, self, std::memory_order_acquire)) {
            // Another thread of this process holds it: wait for it. After
            // a spurious failure or with a stale holder, try again at once.
            if (holder == self) {
                std::this_thread::yield();
                holder = 0;
            }
        }
        // A pool of the process this one was forked from is its shares'
        // to forget; this process makes its own.
        if (process_pool.process != self) {
            process_pool.process = self;
            process_pool.pool = nullptr;
            process_pool.asked = 0;
            process_pool.shares = 0;
        }
    }
    ~Process_Pool_Lock() { process_pool.holder.store(0, std::memory_order_release); }
    Process_Pool_Lock(const Process_Pool_Lock&) = delete;
    Process_Pool_Lock& operator=(const Process_Pool_Lock&) = delete;
};

}  // namespace

Worker_Pool::Share Worker_Pool::share(int workers) noexcept {
    if (workers < 1) return Share();
    const Process_Pool_Lock lock;
    if (!process_pool.pool) {
        process_pool.pool = create(workers).release();
        if (!process_pool.pool) return Share();
        process_pool.asked = workers;
    }
    if (process_pool.asked != workers) return Share();
    ++process_pool.shares;
    return Share(process_pool.pool);
}

Worker_Pool::Share::Share(Share&& other) noexcept : pool_(std::exchange(other.pool_, nullptr)) {}

Worker_Pool::Share& Worker_Pool::Share::operator=(Share&& other) noexcept {
    if (this != &other) {
        release();
        pool_ = std::exchange(other.pool_, nullptr);
    }
    return *this;
}

Worker_Pool::Share::~Share() { release(); }

Worker_Pool* Worker_Pool::Share::get() const noexcept {
    return pool_ && pool_->made_in_this_process() ? pool_ : nullptr;
}

void Worker_Pool::Share::release() noexcept {
    Worker_Pool* const pool = std::exchange(pool_, nullptr);
    // A share copied into a forked child leaves the parent's pool alone.
    if (!pool || !pool->made_in_this_process()) return;
    const Process_Pool_Lock lock;
    if (--process_pool.shares > 0) return;
    process_pool.pool = nullptr;
    process_pool.asked = 0;
    delete pool;
}

}  // namespace tarnwick
