/*
 * Finds the clip mask for a set of contours, trying the cache's head before the fuller fetch_mask.
 */
#include "mask/select_mask.h"

namespace tarnwick {

const Frame_Buffer_Mask* select_mask(Mask_Cache_Data& cache, const VT_Contour_Set& clip_contours, std::int32_t width,
                                     std::int32_t height) {
    const VT_Contour_Data* contours = clip_contours.data();
    if (!contours) return nullptr;
    const Frame_Buffer_Mask* head = cache.head;
    // An empty cache has a null head and goes straight to fetch_mask.
    if (head && mask_matches(*head, contours->serial, width, height, 0, 0)) return head;
    return cache.fetch_mask(clip_contours, width, height, 0, 0);
}

}  // namespace tarnwick
