#pragma once

// The threads of this process as the kernel lists them (/proc/self/task),
// for tests that check which threads a renderer leaves running.
namespace tarnwick_test {

int process_thread_count();
// The count before a test starts threads of its own: ThreadSanitizer starts
// a thread of its own beside the process's first new thread, so one is
// started and joined first.
int thread_count_before_threads();
// Whether the count comes down to `count` within a second: a joined thread
// may be listed for a moment after its join returns.
bool thread_count_returns_to(int count);

}  // namespace tarnwick_test
