#pragma once

#include <cstdint>

namespace tarnwick {

// How many threads a renderer may draw one large image on, the calling
// thread included, from the environment variable TARNWICK_THREADS, read once
// per process:
//   N          exactly N threads (1: never more than the calling thread),
//              at most Most_Threads
//   cores      as many as the CPUs this process may run on, at most
//              Core_Cap
//   cores:M    as many as those CPUs, at most M
// Unset, empty or not one of these: Default_Core_Cap threads at most, fewer
// on a machine with fewer CPUs.
inline constexpr int Most_Threads = 64;
inline constexpr int Core_Cap = 8;
// Four threads move about twice the bytes one thread moves; beyond that
// each thread adds less while taking a CPU the host may want.
inline constexpr int Default_Core_Cap = 4;

int thread_setting() noexcept;
// The threads a TARNWICK_THREADS value (null for unset) names on a machine
// offering `cpus` CPUs; for tests.
int threads_for_setting(const char* setting, int cpus) noexcept;
// The CPUs this process may run on (its affinity mask), at least 1.
int available_cpus() noexcept;

}  // namespace tarnwick
