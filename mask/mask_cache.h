#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "vexa/contour.h"
#include "vexa/frame_buffer_mask.h"
#include "vexa/object.h"

namespace tarnwick {

// Whether `mask` is the clip mask of the contour data with serial `contours`
// for a window of width x height at (x, y). The size is part of the key, so
// renderers of different window sizes that share a cache each get a mask of
// their own size; a mask without a raster answers for no window.
bool mask_matches(const Frame_Buffer_Mask& mask, std::int64_t contours, std::int32_t width, std::int32_t height,
                  std::int32_t x, std::int32_t y) noexcept;

// The clip masks a renderer has built, most recently used first, keyed by the
// serial of their contour data and the window they were built for. Several
// renderers may share one cache.
//
// Not thread-safe: nothing locks the list, and finding a mask relinks it. A
// cache, and every renderer that shares it, belongs to one drawing thread at
// a time; renderers on different threads need caches of their own. Debug
// builds catch two threads inside one cache at once (Mask_Cache_User).
class Mask_Cache_Data final : public VT_Counted {
public:
    Mask_Cache_Data() noexcept;
    ~Mask_Cache_Data() override;

    // An empty cache of the same capacity: a mask is never on two lists.
    VT_Counted* clone() const override;

    // Finds or builds the mask for `contours` and the window of width x
    // height at (x, y), leaves it at head and returns it; null, the list
    // left empty, when a first mask cannot be allocated.
    Frame_Buffer_Mask* fetch_mask(const VT_Contour_Set& contours, std::int32_t width, std::int32_t height,
                                  std::int32_t x, std::int32_t y);
    // A new mask, configured and rasterised, on no list; null without storage.
    Frame_Buffer_Mask* make_mask(const VT_Contour_Set& contours, std::int32_t width, std::int32_t height,
                                 std::int32_t x, std::int32_t y);
    void move_to_front(Frame_Buffer_Mask* mask);
    // Deletes every mask on the list.
    void clear();

    Frame_Buffer_Mask* head = nullptr;
    Frame_Buffer_Mask* tail = nullptr;
    std::int32_t mask_count = 0;
    std::int32_t capacity = 4;
    // The thread using the cache now, for the debug check of Mask_Cache_User;
    // no thread when none is.
    std::atomic<std::thread::id> user{};
};

// Whether `object` is a Mask_Cache_Data that this loaded copy of the
// module's code made. Another copy of the module file loaded beside this one
// has a class of the same name, whose objects run that copy's code; the two
// compare equal by type name, so the class is told by this copy's own type
// information instead.
bool made_by_this_module(const VT_Counted& object) noexcept;

}  // namespace tarnwick
