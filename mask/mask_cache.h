#pragma once

#include <cstdint>

#include "vexa/contour.h"
#include "vexa/frame_buffer_mask.h"
#include "vexa/object.h"

namespace tarnwick {

// The clip masks a renderer has built, most recently used first, keyed by the
// serial of their contour data. Several renderers may share one cache.
class Mask_Cache_Data final : public VT_Counted {
public:
    Mask_Cache_Data() noexcept;
    ~Mask_Cache_Data() override;

    // An empty cache of the same capacity: a mask is never on two lists.
    VT_Counted* clone() const override;

    // Finds or builds the mask for `contours` and leaves it at head. Always
    // true, except that it leaves the list empty when a first mask cannot be
    // allocated.
    bool fetch_mask(const VT_Contour_Set& contours, std::int32_t width, std::int32_t height, std::int32_t x,
                    std::int32_t y);
    // A new mask, configured and rasterised, on no list; null without storage.
    Frame_Buffer_Mask* make_mask(const VT_Contour_Set& contours, std::int32_t width, std::int32_t height,
                                 std::int32_t x, std::int32_t y);
    Frame_Buffer_Mask* move_to_front(Frame_Buffer_Mask* mask);
    // Deletes every mask on the list.
    void clear();

    Frame_Buffer_Mask* head = nullptr;
    Frame_Buffer_Mask* tail = nullptr;
    std::int32_t mask_count = 0;
    std::int32_t capacity = 4;
};

}  // namespace tarnwick
