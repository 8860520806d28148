/*
 * Wraps the shared inline row loop so it can be compiled with its own flags.
 */
#include "autovec_index8_row.h"

namespace tarnwick_bench {

void autovec_index8_row_avx2(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::int32_t magic) {
    index8_row_select(src, dst, count, magic);
}

}  // namespace tarnwick_bench
