#pragma once

// The row walk shared by the SIMD row loops, and the mask and pattern bits of
// one block of pixels. Only files built for one instruction set include this;
// see simd_level_tables.h for why everything here has internal linkage.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace tarnwick {
namespace {

// Mask words are loaded from memory and pixels are taken apart within the
// lanes as little-endian values; big-endian targets run the scalar loops.
static_assert(std::endian::native == std::endian::little, "the SIMD row loops are built for little-endian targets");

// Names a block of N pixels handled with the vectors of lanes L; the kernels
// take it as a tag to know both.
template <class L, std::size_t N> struct Block {
    using Lanes = L;
    static constexpr std::size_t pixels = N;
};

template <std::size_t N> constexpr std::uint32_t low_bits() noexcept {
    static_assert(N >= 1 && N <= 32);
    return N == 32 ? 0xFFFFFFFFu : (1u << N) - 1u;
}

// One bit for each pixel of a block of N: 32 bits, or 64 for a block of 64.
template <std::size_t N> using Block_Bits = std::conditional_t<(N > 32), std::uint64_t, std::uint32_t>;

// Mask bits of a block come in mask order: pixel k at bit k ^ 7, that is
// eight pixels a byte from its most significant bit, as in the mask row, so
// loading them needs no bit reversal. The lanes expand them with
// byte_mask_msb and dword_mask_msb_at.
template <std::size_t N> constexpr Block_Bits<N> mask_order_low_bits() noexcept {
    Block_Bits<N> bits = 0;
    for (unsigned k = 0; k < N; ++k) bits |= Block_Bits<N>{1} << (k ^ 7u);
    return bits;
}

// The mask bits of pixels j onwards (j a multiple of 4), in mask order.
template <class Bits> constexpr Bits mask_from(Bits bits, std::size_t j) noexcept {
    return static_cast<Bits>((bits >> (j & ~std::size_t{7})) << (j & 7));
}

// Mask bits position .. position + N - 1 of a mask row whose bits run from
// the most significant bit of each byte, in mask order: the vector form of
// Mask_Bit_Cursor's addressing (mask/mask_layout.h), bit `position` being
// the cursor at mask + position / 8, bit position % 8. Reads only the bytes
// that hold those bits.
template <std::size_t N> Block_Bits<N> mask_bits(const std::uint8_t* mask, std::size_t position) noexcept {
    static_assert(N <= 32 || N == 64);
    const std::uint8_t* bytes = mask + (position >> 3);
    const unsigned shift = position & 7u;
    std::uint64_t msb_first;  // bytes[0] in the top byte
    if constexpr (N == 64) {
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        if (shift == 0) return word;
        msb_first = __builtin_bswap64(word);
        return __builtin_bswap64((msb_first << shift) | (bytes[8] >> (8 - shift)));
    } else if constexpr (N == 32) {
        std::uint32_t word;
        std::memcpy(&word, bytes, 4);
        // Blocks that start on a mask byte, as most do on aligned rows.
        if (shift == 0) return word;
        msb_first = std::uint64_t{__builtin_bswap32(word)} << 32;
        msb_first |= std::uint64_t{bytes[4]} << 24;
    } else {
        msb_first = 0;
        const std::size_t last = (shift + N - 1) >> 3;
        for (std::size_t k = 0; k <= last; ++k) msb_first |= std::uint64_t{bytes[k]} << (56 - 8 * k);
    }
    return __builtin_bswap32(static_cast<std::uint32_t>((msb_first << shift) >> 32)) & mask_order_low_bits<N>();
}

// The same for blocks that are all known to start on a mask byte or all
// known not to: a loop over such blocks can test on_byte once for all.
template <std::size_t N>
Block_Bits<N> mask_bits(const std::uint8_t* mask, std::size_t position, bool on_byte) noexcept {
    if (!on_byte) return mask_bits<N>(mask, position);
    Block_Bits<N> word = 0;
    std::memcpy(&word, mask + (position >> 3), (N + 7) / 8);
    return word & mask_order_low_bits<N>();
}

// Pattern bits of pixels i .. i + N - 1, pixel 0 having column_phase: a
// rotation of the row word, since the phase wraps every 32 pixels, and for
// a block of 64 the same bits twice.
template <std::size_t N>
Block_Bits<N> pattern_bits(std::uint32_t row_word, std::uint32_t column_phase, std::size_t i) noexcept {
    static_assert(N <= 32 || N == 64);
    const unsigned r = static_cast<unsigned>(column_phase + i) & 31u;
    const std::uint32_t rotated = r == 0 ? row_word : (row_word >> r) | (row_word << (32 - r));
    if constexpr (N == 64) {
        return std::uint64_t{rotated} << 32 | rotated;
    } else {
        return rotated & low_bits<N>();
    }
}

template <class F> void for_each_bit(std::uint32_t bits, const F& f) {
    for (; bits != 0; bits &= bits - 1) f(static_cast<unsigned>(__builtin_ctz(bits)));
}

// f(std::integral_constant<std::size_t, K>{}) for K = 0 .. N - 1 in turn, so
// that f can use K as a constant.
template <std::size_t N, class F> void for_each_index(const F& f) {
    [&]<std::size_t... K>(std::index_sequence<K...>) { (f(std::integral_constant<std::size_t, K>{}), ...); }
    (std::make_index_sequence<N>{});
}

// Where the second of the blocks of N pixels with lanes L over [0, count)
// starts: on long rows at the next destination address aligned to the
// vector size (when pixels are aligned, too), else at N.
template <class L, std::size_t N, std::size_t Pixel_Bytes>
std::size_t second_block(std::size_t count, const void* dst) {
    const auto address = reinterpret_cast<std::uintptr_t>(dst);
    if (count >= 4 * N && address % Pixel_Bytes == 0) {
        const std::size_t misalignment = (address % L::bytes) / Pixel_Bytes;
        if (misalignment != 0) return L::bytes / Pixel_Bytes - misalignment;
    }
    return N;
}

// Blocks of N pixels with lanes L over [0, count), count >= N: the last block
// overlaps the one before when count is no multiple of N, and the second
// starts at second_block. Only for loops whose stores depend on the source
// and the destination's old value in a way that running a pixel twice gives
// what running it once gave.
template <class L, std::size_t N, std::size_t Pixel_Bytes, class Kernel>
void cover_with(std::size_t count, const void* dst, const Kernel& kernel) {
    kernel(Block<L, N>{}, 0);
    std::size_t i = second_block<L, N, Pixel_Bytes>(count, dst);
    for (; i + N <= count; i += N) kernel(Block<L, N>{}, i);
    if (i < count) kernel(Block<L, N>{}, count - N);
}

// The pixels of the blocks of Wide lanes that a row is covered with first:
// 32, one pattern period, or one Wide vector where that holds more.
template <class Wide, std::size_t Pixel_Bytes> inline constexpr std::size_t wide_block =
    Wide::bytes / Pixel_Bytes > 32 ? Wide::bytes / Pixel_Bytes : 32;

// Covers [0, count) with the widest blocks that fit: wide_block pixels of
// Wide lanes, one Wide vector, one Narrow vector. False when the row is
// shorter than a Narrow vector; the caller runs the scalar loop then.
template <class Wide, class Narrow, std::size_t Pixel_Bytes, class Kernel>
bool cover_row(std::size_t count, const void* dst, const Kernel& kernel) {
    constexpr std::size_t wide = Wide::bytes / Pixel_Bytes;
    constexpr std::size_t narrow = Narrow::bytes / Pixel_Bytes;
    constexpr std::size_t block = wide_block<Wide, Pixel_Bytes>;
    if (count >= block) {
        cover_with<Wide, block, Pixel_Bytes>(count, dst, kernel);
        return true;
    }
    if constexpr (wide < 32) {
        if (count >= wide) {
            cover_with<Wide, wide, Pixel_Bytes>(count, dst, kernel);
            return true;
        }
    }
    if constexpr (narrow < wide) {
        if (count >= narrow) {
            cover_with<Narrow, narrow, Pixel_Bytes>(count, dst, kernel);
            return true;
        }
    }
    return false;
}

// As cover_row, for kernels that depend on where a block stands in the
// 32 columns of the highlight pattern: make(block, i) returns the kernel
// for blocks that start at i, or 32 pixels after i, or 64, called with the
// start of each. The Wide blocks between the first and the last all share
// their place in the pattern, and on aligned rows the first and the last
// often share it too, so a long row makes one to three kernels, however
// long it is.
template <class Wide, class Narrow, std::size_t Pixel_Bytes, class Make>
bool cover_row_by_phase(std::size_t count, const void* dst, const Make& make) {
    constexpr std::size_t block = wide_block<Wide, Pixel_Bytes>;
    if (count >= block) {
        using B = Block<Wide, block>;
        const std::size_t second = second_block<Wide, block, Pixel_Bytes>(count, dst);
        const std::size_t last = count - block;
        if (second > last) {
            make(B{}, 0)(0);
            make(B{}, last)(last);
            return true;
        }
        const auto body = make(B{}, second);
        if (second % 32 == 0) {
            body(0);
        } else {
            make(B{}, 0)(0);
        }
        std::size_t i = second;
        for (; i + block <= count; i += block) body(i);
        if (i < count) {
            if ((last - second) % 32 == 0) {
                body(last);
            } else {
                make(B{}, last)(last);
            }
        }
        return true;
    }
    return cover_row<Wide, Narrow, Pixel_Bytes>(count, dst,
                                                [&]<class B>(B block, std::size_t i) { make(block, i)(i); });
}

// Pixels [from, to) each once, in the widest blocks that fit; what remains
// after the last Narrow vector goes to rest(i, n).
template <class Wide, class Narrow, std::size_t Pixel_Bytes, class Kernel, class Rest>
void run_span(std::size_t from, std::size_t to, const Kernel& kernel, const Rest& rest) {
    constexpr std::size_t wide = Wide::bytes / Pixel_Bytes;
    constexpr std::size_t narrow = Narrow::bytes / Pixel_Bytes;
    std::size_t i = from;
    for (; i + 32 <= to; i += 32) kernel(Block<Wide, 32>{}, i);
    if constexpr (wide < 32) {
        for (; i + wide <= to; i += wide) kernel(Block<Wide, wide>{}, i);
    }
    if constexpr (narrow < wide) {
        for (; i + narrow <= to; i += narrow) kernel(Block<Narrow, narrow>{}, i);
    }
    if (i < to) rest(i, to - i);
}

// Pixels [0, count) each exactly once, for loops that must not run a pixel
// twice. Long rows first run up to the next aligned destination address.
template <class Wide, class Narrow, std::size_t Pixel_Bytes, class Kernel, class Rest>
void run_row_once(std::size_t count, const void* dst, const Kernel& kernel, const Rest& rest) {
    std::size_t head = 0;
    const auto address = reinterpret_cast<std::uintptr_t>(dst);
    if (count >= 4 * 32 && address % Pixel_Bytes == 0) {
        const std::size_t misalignment = (address % Wide::bytes) / Pixel_Bytes;
        if (misalignment != 0) head = Wide::bytes / Pixel_Bytes - misalignment;
    }
    run_span<Wide, Narrow, Pixel_Bytes>(0, head, kernel, rest);
    run_span<Wide, Narrow, Pixel_Bytes>(head, count, kernel, rest);
}

}  // namespace
}  // namespace tarnwick
