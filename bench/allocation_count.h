#pragma once

#include <cstdint>

namespace tarnwick_bench {

// Allocations made so far through operator new (this program replaces it,
// and the module file resolves to the same one) and through VT_Object's
// allocator. The timed loops compare it before and after to show that they
// allocate nothing.
std::int64_t allocations_so_far() noexcept;

}  // namespace tarnwick_bench
