#pragma once

#include "mask/mask_cache.h"

namespace tarnwick {

// Marks the calling thread as the user of a mask cache for the object's
// life. A cache belongs to one drawing thread at a time; in debug builds a
// second thread that starts using it while the first still is aborts with
// a message, instead of relinking the list under the first one's feet. The
// same thread may use a cache again while it holds it. Release builds check
// nothing and pay nothing.
class Mask_Cache_User {
public:
#ifndef NDEBUG
    explicit Mask_Cache_User(Mask_Cache_Data* cache) noexcept;
    ~Mask_Cache_User();
#else
    explicit Mask_Cache_User(Mask_Cache_Data*) noexcept {}
#endif
    Mask_Cache_User(const Mask_Cache_User&) = delete;
    Mask_Cache_User& operator=(const Mask_Cache_User&) = delete;

#ifndef NDEBUG
private:
    Mask_Cache_Data* cache_ = nullptr;  // null when this object took nothing
#endif
};

}  // namespace tarnwick
