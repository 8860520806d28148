#include "module/renderer.h"

bool CTarnwick::select_mask(const VT_Contour_Set& clip_contours) {
    if (!mask_cache) return false;
    const VT_Contour_Data* contours = clip_contours.data();
    if (!contours) return false;
    // The common case, the contours of the image before, makes no host call.
    const Frame_Buffer_Mask* head = mask_cache->head;
    if (head && head->contour_key == contours->serial) return true;
    return mask_cache->fetch_mask(clip_contours, window_width, window_height, 0, 0);
}
