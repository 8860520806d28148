/*
 * Allocates, counts and, on request, refuses the storage of objects derived from VT_Object, and
 * numbers the counted ones. operator new asks refuse_this_allocation() before it tries malloc, and
 * both kinds of failure give null instead of an exception. The counters are shared by the whole
 * process and updated with relaxed atomics, so figures read while other threads allocate need not
 * agree with each other.
 */
#include <cstdio>
#include <cstdlib>

#include "vexa/object.h"

VT_Global_Data VEXA;

namespace {

std::atomic<std::int64_t> allocations{0};
std::atomic<std::int64_t> frees{0};
std::atomic<std::int64_t> failures{0};
std::atomic<std::int64_t> unavailable{0};
// Failure injection: allocations still to let through, then allocations to refuse.
std::atomic<std::int64_t> skip_before_failing{0};
std::atomic<std::int64_t> failing{0};

// VEXA_FAIL_ALLOCATIONS="skip,fail" sets failure injection for the process.
struct Injection_From_Environment {
    Injection_From_Environment() noexcept {
        const char* setting = std::getenv("VEXA_FAIL_ALLOCATIONS");
        if (!setting) return;
        long long skip = 0, fail = 0;
        // "2,1" lets two allocations through and refuses the third; a setting that does not give
        // two numbers changes nothing.
        if (std::sscanf(setting, "%lld,%lld", &skip, &fail) == 2) VX_Fail_Allocations(skip, fail);
    }
} injection_from_environment;

// Uses up the skips first, then the refusals. A negative `failing` is not counted down, so it
// refuses until VX_Fail_Allocations() sets another value.
bool refuse_this_allocation() noexcept {
    if (failing.load(std::memory_order_relaxed) == 0) return false;
    if (skip_before_failing.load(std::memory_order_relaxed) > 0) {
        // Two threads may both have seen the last skip. Only the one whose fetch_sub returns a
        // positive number gets it; the other goes on to the refusals.
        if (skip_before_failing.fetch_sub(1, std::memory_order_relaxed) > 0) return false;
    }
    const std::int64_t left = failing.load(std::memory_order_relaxed);
    if (left == 0) return false;
    if (left > 0) failing.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

}  // namespace

VT_Object::~VT_Object() = default;

// Because this is noexcept, a new-expression checks for null and skips the constructor, so callers
// must test what `new` gives them. An injected refusal counts as a failure and as unavailable
// storage, a failed malloc only as the latter.
void* VT_Object::operator new(std::size_t size) noexcept {
    if (refuse_this_allocation()) {
        failures.fetch_add(1, std::memory_order_relaxed);
        VX_Note_Unavailable_Storage();
        return nullptr;
    }
    void* storage = std::malloc(size);
    if (storage)
        allocations.fetch_add(1, std::memory_order_relaxed);
    else
        VX_Note_Unavailable_Storage();
    return storage;
}

void VT_Object::operator delete(void* storage) noexcept {
    if (!storage) return;
    frees.fetch_add(1, std::memory_order_relaxed);
    std::free(storage);
}

void VX_Fail_Allocations(std::int64_t skip, std::int64_t fail) {
    skip_before_failing.store(skip, std::memory_order_relaxed);
    failing.store(fail, std::memory_order_relaxed);
}

VT_Allocation_Statistics VX_Allocation_Statistics() {
    return {allocations.load(std::memory_order_relaxed), frees.load(std::memory_order_relaxed),
            failures.load(std::memory_order_relaxed), unavailable.load(std::memory_order_relaxed)};
}

void VX_Note_Unavailable_Storage() noexcept { unavailable.fetch_add(1, std::memory_order_relaxed); }

// The increment is done unsigned, so even a counter a host has set to the
// largest serial moves on without a signed overflow.
VT_Counted::VT_Counted() noexcept
    : serial(static_cast<std::int64_t>(
          static_cast<std::uint64_t>(VEXA.object_counter.fetch_add(1, std::memory_order_relaxed)) + 1)) {}

// A copy is an object of its own: it takes a fresh serial and nothing from the source.
VT_Counted::VT_Counted(const VT_Counted&) noexcept : VT_Counted() {}

VT_Counted::~VT_Counted() = default;
