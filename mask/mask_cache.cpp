#include "mask/mask_cache.h"

#include <typeinfo>

namespace tarnwick {

bool mask_matches(const Frame_Buffer_Mask& mask, std::int64_t contours, std::int32_t width, std::int32_t height,
                  std::int32_t x, std::int32_t y) noexcept {
    // establish_configuration makes a raster of no pixels for a negative size.
    const VT_Image* raster = mask.image.get();
    return mask.contour_key == contours && raster && raster->width == (width < 0 ? 0 : width) &&
           raster->height == (height < 0 ? 0 : height) && mask.origin_x == x && mask.origin_y == y;
}

bool made_by_this_module(const VT_Counted& object) noexcept {
    // The class has a key function (its destructor, defined below), so this
    // copy's code holds exactly one type_info object for it, and does not
    // export it. The object's own comes from its virtual table.
    return &typeid(object) == &typeid(Mask_Cache_Data);
}

Mask_Cache_Data::Mask_Cache_Data() noexcept = default;

Mask_Cache_Data::~Mask_Cache_Data() { clear(); }

VT_Counted* Mask_Cache_Data::clone() const {
    auto* copy = new Mask_Cache_Data;
    if (copy) copy->capacity = capacity;
    return copy;
}

Frame_Buffer_Mask* Mask_Cache_Data::fetch_mask(const VT_Contour_Set& contours, std::int32_t width, std::int32_t height,
                                               std::int32_t x, std::int32_t y) {
    const std::int64_t key = contours.data() ? contours.data()->serial : 0;
    for (Frame_Buffer_Mask* mask = head; mask; mask = mask->next) {
        if (mask_matches(*mask, key, width, height, x, y)) {
            move_to_front(mask);
            return mask;
        }
    }
    if (mask_count < capacity) {
        if (Frame_Buffer_Mask* mask = make_mask(contours, width, height, x, y)) {
            if (!head) {
                tail = mask;
            } else {
                head->prev = mask;
                mask->next = head;
            }
            head = mask;
            ++mask_count;
            return mask;
        }
        // Without storage for a new mask the least recently used one is
        // rebuilt, as when the cache is full.
    }
    if (!tail) return nullptr;  // nothing to reuse: the list stays empty
    Frame_Buffer_Mask* reused = tail;
    reused->establish_configuration(width, height, x, y);
    reused->clear_and_rasterize_mask(contours);
    move_to_front(reused);
    return reused;
}

Frame_Buffer_Mask* Mask_Cache_Data::make_mask(const VT_Contour_Set& contours, std::int32_t width, std::int32_t height,
                                              std::int32_t x, std::int32_t y) {
    auto* mask = new Frame_Buffer_Mask;
    if (!mask) return nullptr;
    mask->establish_configuration(width, height, x, y);
    mask->clear_and_rasterize_mask(contours);
    return mask;
}

void Mask_Cache_Data::move_to_front(Frame_Buffer_Mask* mask) {
    if (mask == head) return;
    if (mask == tail) {
        mask->prev->next = nullptr;
        tail = mask->prev;
    } else {
        mask->prev->next = mask->next;
        mask->next->prev = mask->prev;
    }
    mask->next = head;
    mask->prev = nullptr;
    head->prev = mask;
    head = mask;
}

void Mask_Cache_Data::clear() {
    Frame_Buffer_Mask* mask = head;
    while (mask) {
        Frame_Buffer_Mask* next = mask->next;
        delete mask;
        mask = next;
    }
    head = nullptr;
    tail = nullptr;
    mask_count = 0;
}

}  // namespace tarnwick
