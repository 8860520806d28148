/*
 * Counts threads as entries of /proc/self/task and polls that count, because an entry can outlast
 * the join of its thread.
 */
#include "support/process_threads.h"

#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

namespace tarnwick_test {

int process_thread_count() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

int thread_count_before_threads() {
    std::thread([] {}).join();
    // The joined thread may be listed a moment longer.
    int count = process_thread_count();
    // Two equal readings 2 ms apart count as settled; after 100 waits the latest reading is
    // returned anyway.
    for (int wait = 0; wait < 100; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int now = process_thread_count();
        if (now == count) break;
        count = now;
    }
    return count;
}

bool thread_count_returns_to(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // The match is exact, so a count that stays below `count` also ends in false.
    while (process_thread_count() != count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace tarnwick_test
