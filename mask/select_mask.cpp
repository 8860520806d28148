#include "module/renderer.h"

namespace tarnwick {

bool CTarnwick::select_mask(const VT_Contour_Set& clip_contours) {
    const VT_Contour_Data* contours = clip_contours.data();
    if (!contours || (!mask_cache && !mask_cache_missing)) return false;
    if (mask_cache) {
        // The common case, the contours of the image before, makes no host call.
        const Frame_Buffer_Mask* head = mask_cache->head;
        if (head && mask_matches(*head, contours->serial, window_width, window_height, 0, 0)) return true;
        mask_cache->fetch_mask(clip_contours, window_width, window_height, 0, 0);
        head = mask_cache->head;
        if (head && head->image) return true;
    }
    // Without the cache "Use Mask" asked for, or without storage for this
    // mask or its raster, the masked writers find no mask and draw nothing:
    // never the image outside its clip. The chain records the loss.
    note_storage_loss();
    return true;
}

}  // namespace tarnwick
