#include "module/thread_setting.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace tarnwick {
namespace {

// Read on first use; a constant-initialised atomic, so loading the module
// runs no constructor.
std::atomic<int> chosen_threads{0};

// A whole number from 1 up, or 0 when `text` is not one.
int positive_number(std::string_view text) noexcept {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range && !text.empty() && text.front() != '-') return Most_Threads;
    if (error != std::errc() || end != text.data() + text.size() || value < 1) return 0;
    return value;
}

}  // namespace

int threads_for_setting(const char* setting, int cpus) noexcept {
    cpus = std::max(cpus, 1);
    const std::string_view text = setting ? setting : "";
    int cap = Default_Core_Cap;
    if (text == "cores") {
        cap = Core_Cap;
    } else if (text.starts_with("cores:")) {
        if (const int m = positive_number(text.substr(6))) cap = m;
    } else if (const int n = positive_number(text)) {
        return std::min(n, Most_Threads);
    }
    return std::min({cpus, cap, Most_Threads});
}

int available_cpus() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(CPU_COUNT(&set), 1);
}

int thread_setting() noexcept {
    int threads = chosen_threads.load(std::memory_order_acquire);
    if (threads == 0) {
        threads = threads_for_setting(std::getenv("TARNWICK_THREADS"), available_cpus());
        chosen_threads.store(threads, std::memory_order_release);
    }
    return threads;
}

}  // namespace tarnwick
