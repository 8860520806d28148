#pragma once

namespace tarnwick {

// How many threads the module's renderers may draw one large image on, the
// calling thread included, from the environment variable TARNWICK_THREADS,
// read once per process:
//   N          N threads, 1 to Most_Threads, also more than the CPUs this
//              process may run on (1: never more than the calling thread)
//   cores      as many as those CPUs, at most Core_Cap
//   cores:M    as many as those CPUs, at most M (from 1) and Most_Threads
// N and M are decimal digits alone. Unset, or anything else:
// Default_Core_Cap threads at most, fewer on a machine with fewer CPUs; a
// value that is none of these is reported as not known.
inline constexpr int Most_Threads = 64;
inline constexpr int Core_Cap = 8;
// Memory bandwidth, not computation, limits the writers on large images:
// threads beyond four add less each while taking a CPU the host may want
// (the thread benchmarks' figures are in bench/README.md, "Threads").
inline constexpr int Default_Core_Cap = 4;

struct Thread_Setting {
    int threads;
    bool known;  // unset, or one of the forms above
};

Thread_Setting thread_setting() noexcept;
// What a TARNWICK_THREADS value (null for unset) names on a machine offering
// `cpus` CPUs; for tests.
Thread_Setting thread_setting_for(const char* setting, int cpus) noexcept;
// The CPUs this process may run on (its affinity mask), at least 1.
int available_cpus() noexcept;

}  // namespace tarnwick
