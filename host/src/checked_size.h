#pragma once

#include <cstdint>
#include <optional>

namespace vexa_detail {

// a * b, or nothing when it does not fit in 63 bits or either is negative.
inline std::optional<std::int64_t> checked_product(std::int64_t a, std::int64_t b) noexcept {
    if (a < 0 || b < 0) return std::nullopt;
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
    return product;
}

}  // namespace vexa_detail
