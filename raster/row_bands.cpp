/*
 * Splits an image's rows into bands by arithmetic alone; the band count is at least 1, so row_band
 * can divide by it.
 */
#include "raster/row_bands.h"

#include <algorithm>

namespace tarnwick {
namespace {

constexpr std::int64_t Bands_Per_Thread = 4;

}  // namespace

std::size_t row_band_count(std::int64_t row_count, std::int64_t row_bytes, int threads,
                           std::int64_t threshold_bytes) noexcept {
    if (threads <= 1 || row_count <= 1 || row_bytes <= 0) return 1;
    // Compared by division: rows times bytes may not fit 64 bits.
    if (row_count < threshold_bytes / row_bytes + (threshold_bytes % row_bytes != 0)) return 1;
    // With 3 threads, 10 rows give min(10, 12) = 10 bands.
    return static_cast<std::size_t>(std::min<std::int64_t>(row_count, Bands_Per_Thread * threads));
}

Row_Band row_band(std::int64_t first_row, std::int64_t row_count, std::size_t bands, std::size_t band) noexcept {
    const auto n = static_cast<std::int64_t>(bands);
    const auto b = static_cast<std::int64_t>(band);
    // The first row_count % n bands take one extra row: 10 rows in 4 bands start at 0, 3, 6 and 8.
    const std::int64_t begin = row_count / n * b + std::min(b, row_count % n);
    const std::int64_t end = row_count / n * (b + 1) + std::min(b + 1, row_count % n);
    return {first_row + begin, end - begin};
}

}  // namespace tarnwick
