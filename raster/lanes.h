#pragma once

// What the generic kernels ask of a level's lanes (lanes_<level>.h): a
// vector type V of `bytes` bytes and the operations below, each lane for
// lane the same at every level, so the kernels built on them equal the
// scalar loops the same way. Each level file checks its lanes against it.

#include <concepts>
#include <cstddef>
#include <cstdint>

namespace tarnwick {

// The masks the lanes' compares give and their selects take: a vector with
// whole lanes set (for the 32-bit selects, the top bit of each lane) where
// a level has no mask registers, else a mask register of one bit a lane
// (lanes_avx512.h), named L::M.
template <class L> struct Lane_Mask { using type = typename L::V; };
template <class L>
requires requires { typename L::M; }
struct Lane_Mask<L> {
    using type = typename L::M;
};
template <class L> using Mask = typename Lane_Mask<L>::type;

// Operations every level has.
template <class L>
concept Basic_Lanes = requires(typename L::V a, typename L::V b, Mask<L> m, Mask<L> n, const void* from, void* to,
                               std::uint8_t byte, std::uint16_t half, std::uint32_t word) {
    // Vector size; one bit per byte lane in bits8's answer; whether
    // lookup256 exists (else palette values are put in after a store), and
    // whether the byte arithmetic of Byte_Product_Lanes does (else that of
    // Word_Product_Lanes); whether masks are mask registers, which a store
    // takes to leave lanes alone without reading them.
    { L::bytes } -> std::convertible_to<std::size_t>;
    { L::all_bits } -> std::convertible_to<std::uint64_t>;
    { L::has_lookup } -> std::convertible_to<bool>;
    { L::has_byte_products } -> std::convertible_to<bool>;
    { L::has_opmasks } -> std::convertible_to<bool>;

    // Unaligned loads and stores, constants.
    { L::load(from) } -> std::same_as<typename L::V>;
    L::store(to, a);
    { L::zero() } -> std::same_as<typename L::V>;
    { L::splat8(byte) } -> std::same_as<typename L::V>;
    { L::splat16(half) } -> std::same_as<typename L::V>;
    { L::splat32(word) } -> std::same_as<typename L::V>;

    // Compares (lanes set where equal), bitwise logic on vectors and on
    // masks, and selects.
    { L::eq8(a, b) } -> std::same_as<Mask<L>>;
    { L::eq32(a, b) } -> std::same_as<Mask<L>>;
    { L::both(a, b) } -> std::same_as<typename L::V>;
    { L::either(a, b) } -> std::same_as<typename L::V>;
    { L::toggle(a, b) } -> std::same_as<typename L::V>;
    { L::both(m, n) } -> std::same_as<Mask<L>>;
    { L::either(m, n) } -> std::same_as<Mask<L>>;
    // a where m (whole byte lanes) is set, else b; the same on 32-bit lanes
    // (by their top bit where masks are vectors); n where m is clear, else
    // none.
    { L::select(m, a, b) } -> std::same_as<typename L::V>;
    { L::select_by_sign32(m, a, b) } -> std::same_as<typename L::V>;
    { L::unless(m, n) } -> std::same_as<Mask<L>>;
    { L::add_saturate8(a, b) } -> std::same_as<typename L::V>;
    // The byte lanes of m as bits, lane k in bit k; whether m has every
    // 32-bit lane set.
    { L::bits8(m) } -> std::unsigned_integral;
    { L::all32(m) } -> std::same_as<bool>;
    // The 32-bit lanes whose top byte is not 0.
    { L::top_byte_set32(a) } -> std::same_as<Mask<L>>;

    // Stores of a where m leaves lanes alone: a at `to` but in the byte
    // lanes m has set (store_unless), or in the 32-bit lanes it has set
    // (store_where32); the other lanes keep what `to` holds.
    L::store_unless(to, m, a);
    L::store_where32(to, m, a);

    // Lanes from bits: byte lane k where bit k is set (with _msb: bit k ^ 7,
    // mask order), dword lane k where bit k is, and dword lane k (its top
    // bit, where masks are vectors) where bit (First + k) ^ 7 of the mask
    // bits that spread_mask_bits spread for the lanes is.
    { L::byte_mask(word) } -> std::same_as<Mask<L>>;
    { L::byte_mask_msb(word) } -> std::same_as<Mask<L>>;
    { L::dword_mask(word) } -> std::same_as<Mask<L>>;
    { L::template dword_mask_msb_at<0>(L::spread_mask_bits(word)) } -> std::same_as<Mask<L>>;

    // Complementing the bits of one word in the dword lanes where bit k of
    // another is set: what toggles32(bits, word) makes once, toggled(a, it)
    // applies to a.
    { L::toggled(a, L::toggles32(word, word)) } -> std::same_as<typename L::V>;

    // 16- and 32-bit arithmetic of the alpha rule and the palette search.
    { L::template shift_right16<7>(a) } -> std::same_as<typename L::V>;
    { L::mul16_high(a, b) } -> std::same_as<typename L::V>;
    { L::add16(a, b) } -> std::same_as<typename L::V>;
    { L::sub16(a, b) } -> std::same_as<typename L::V>;
    { L::add32(a, b) } -> std::same_as<typename L::V>;
    { L::madd16(a, b) } -> std::same_as<typename L::V>;
    { L::template shift_left32<8>(a) } -> std::same_as<typename L::V>;
    { L::template shift_right32<8>(a) } -> std::same_as<typename L::V>;
    { L::min31(a, b) } -> std::same_as<typename L::V>;
    { L::smallest32(a) } -> std::same_as<std::uint32_t>;
    // The colours of consecutive palette entries, in the lane order that
    // entry_order numbers them.
    { L::entry_colors(from) } -> std::same_as<typename L::V>;
    { L::entry_order() } -> std::same_as<typename L::V>;
};

// The byte arithmetic of SSSE3 and above: the alpha rule by products of
// unsigned and signed bytes.
template <class L>
concept Byte_Product_Lanes = requires(typename L::V a, typename L::V b, const std::uint8_t* row) {
    { L::interleave_lo8(a, b) } -> std::same_as<typename L::V>;
    { L::interleave_hi8(a, b) } -> std::same_as<typename L::V>;
    { L::madd8(a, b) } -> std::same_as<typename L::V>;
    { L::narrow16(a, b) } -> std::same_as<typename L::V>;
    { L::shuffle8(a, b) } -> std::same_as<typename L::V>;
    // Sixteen bytes in every 16-byte half.
    { L::repeat16(row) } -> std::same_as<typename L::V>;
};

// The alpha rule by 16-bit products instead.
template <class L>
concept Word_Product_Lanes = requires(typename L::V a, typename L::V b) {
    { L::alpha_pairs(a) } -> std::same_as<typename L::V>;
    { L::template shift_left16<8>(a) } -> std::same_as<typename L::V>;
    { L::mul16(a, b) } -> std::same_as<typename L::V>;
};

// table[idx] in every byte lane, table being 256 bytes; cheap_lookup says
// that it takes a few table permutes, cheaper than a branch on whether a
// block has a clipped pixel and than putting a block's pattern pixels in
// one by one.
template <class L>
concept Lookup_Lanes = requires(typename L::V index, const std::uint8_t* table) {
    { L::lookup256(index, table) } -> std::same_as<typename L::V>;
    { L::cheap_lookup } -> std::convertible_to<bool>;
};

// What the run scans ask besides: blocks of 64 pixels as one bit a pixel,
// pixel k in bit k, set where byte k of the 64 bytes at `from` equals byte
// lane k % bytes of a, and where RGB32 pixel k of the 64 (256 bytes) at
// `from` has alpha 0.
template <class L>
concept Block_Bit_Lanes = requires(typename L::V a, const void* from) {
    { L::equal_byte_bits(from, a) } -> std::same_as<std::uint64_t>;
    { L::zero_alpha_bits(from) } -> std::same_as<std::uint64_t>;
};

template <class L>
concept Lanes = Basic_Lanes<L> &&
    (!L::has_lookup || Lookup_Lanes<L>)&&(L::has_byte_products ? Byte_Product_Lanes<L> : Word_Product_Lanes<L>);

}  // namespace tarnwick
