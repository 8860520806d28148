#include "module/thread_setting.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string_view>

namespace tarnwick {
namespace {

// Read on first use, as threads * 2 + known (0: not yet read); a
// constant-initialised atomic, so loading the module runs no constructor.
std::atomic<int> chosen_setting{0};

// `text` as a whole number written in decimal digits alone (no sign, space
// or prefix), larger ones as Most_Threads + 1; 0 when it is not one.
int whole_number(std::string_view text) noexcept {
    if (text.empty()) return 0;
    int value = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') return 0;
        value = std::min(value * 10 + (digit - '0'), Most_Threads + 1);
    }
    return value;
}

}  // namespace

Thread_Setting thread_setting_for(const char* setting, int cpus) noexcept {
    cpus = std::max(cpus, 1);
    const Thread_Setting fallback{std::min(cpus, Default_Core_Cap), setting == nullptr};
    if (!setting) return fallback;
    const std::string_view text = setting;
    if (text == "cores") return {std::min(cpus, Core_Cap), true};
    if (text.starts_with("cores:")) {
        const int most = whole_number(text.substr(6));
        return most >= 1 ? Thread_Setting{std::min({cpus, most, Most_Threads}), true} : fallback;
    }
    const int threads = whole_number(text);
    return threads >= 1 && threads <= Most_Threads ? Thread_Setting{threads, true} : fallback;
}

int available_cpus() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(CPU_COUNT(&set), 1);
}

Thread_Setting thread_setting() noexcept {
    int chosen = chosen_setting.load(std::memory_order_acquire);
    if (chosen == 0) {
        const Thread_Setting setting = thread_setting_for(std::getenv("TARNWICK_THREADS"), available_cpus());
        chosen = setting.threads * 2 + (setting.known ? 1 : 0);
        chosen_setting.store(chosen, std::memory_order_release);
    }
    return {chosen / 2, chosen % 2 == 1};
}

}  // namespace tarnwick
