#include "module/renderer.h"

namespace tarnwick {

bool CTarnwick::select_mask(const VT_Contour_Set& clip_contours) {
    const VT_Contour_Data* contours = clip_contours.data();
    // Without the cache "Use Mask" asked for, a clipped image goes to the
    // masked writers, which find no mask and draw nothing.
    if (!mask_cache) return mask_cache_missing && contours;
    if (!contours) return false;
    // The common case, the contours of the image before, makes no host call.
    const Frame_Buffer_Mask* head = mask_cache->head;
    if (head && mask_matches(*head, contours->serial, window_width, window_height, 0, 0)) return true;
    return mask_cache->fetch_mask(clip_contours, window_width, window_height, 0, 0);
}

}  // namespace tarnwick
