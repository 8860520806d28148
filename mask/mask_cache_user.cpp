/*
 * Claims a mask cache for the calling thread by swapping its id into the cache's `user` field, and
 * clears that field on destruction; none of it is compiled when NDEBUG is defined.
 */
#include "mask/mask_cache_user.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tarnwick {

#ifndef NDEBUG

Mask_Cache_User::Mask_Cache_User(Mask_Cache_Data* cache) noexcept {
    if (!cache) return;
    const std::thread::id me = std::this_thread::get_id();
    std::thread::id free{};
    // A failed exchange puts the holder's id into `free`, which the next test reads.
    if (cache->user.compare_exchange_strong(free, me, std::memory_order_acquire)) {
        cache_ = cache;
        return;
    }
    if (free == me) return;  // this thread holds it already
    std::fprintf(stderr,
                 "tarnwick: a mask cache is in use on two threads at once; a cache and the renderers sharing it "
                 "belong to one drawing thread at a time\n");
    std::abort();
}

Mask_Cache_User::~Mask_Cache_User() {
    // A nested user left cache_ null, so only the object that made the claim ends it.
    if (cache_) cache_->user.store(std::thread::id{}, std::memory_order_release);
}

#endif

}  // namespace tarnwick
