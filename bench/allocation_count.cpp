/*
 * Both replaced forms of operator new go through one function that raises an atomic counter and
 * takes its storage from malloc, which is why the replaced deletes end in free. The reported total
 * adds VT_Object's own statistics. Deleting does not lower the counter.
 */
#include "allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "vexa/object.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNWICK_BENCH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARNWICK_BENCH_SANITIZED 1
#endif
#endif

namespace {

std::atomic<std::int64_t> new_calls{0};

}  // namespace

// A sanitizer brings its own operator new, which this one would displace
// only in part; there only VT_Object's allocations are counted.
#ifndef TARNWICK_BENCH_SANITIZED
namespace {

void* counted_allocation(std::size_t size) {
    // Relaxed order suffices: threads lose no increments, and no other data is published through
    // the counter.
    new_calls.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for exhausted memory, so 0 bytes become 1.
    if (void* storage = std::malloc(size ? size : 1)) return storage;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
void operator delete(void* storage) noexcept { std::free(storage); }
void operator delete[](void* storage) noexcept { std::free(storage); }
void operator delete(void* storage, std::size_t) noexcept { std::free(storage); }
void operator delete[](void* storage, std::size_t) noexcept { std::free(storage); }
#endif

namespace tarnwick_bench {

std::int64_t allocations_so_far() noexcept {
    return new_calls.load(std::memory_order_relaxed) + VX_Allocation_Statistics().allocations;
}

}  // namespace tarnwick_bench
