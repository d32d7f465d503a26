// Finding zero bytes eight at a time: the bytes are loaded into one 64-bit word and tested
// together, with no branch per byte. A byte that differs from a pattern, or a byte that starts
// a run, is found the same way after an exclusive or.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace ulk {

using word = std::uint64_t;
inline constexpr std::size_t word_bytes = sizeof(word);
// b * ones is the word of eight bytes b.
inline constexpr word ones = 0x0101010101010101u;
inline constexpr word low7 = 0x7F7F7F7F7F7F7F7Fu;

// The eight bytes of data from at on, in memory order; at + 8 must not pass the end of data.
inline word load_word(std::span<const std::uint8_t> data, std::size_t at) {
    word w;
    std::memcpy(&w, data.subspan(at, word_bytes).data(), word_bytes);
    return w;
}

// 0x80 in every byte of v that is zero, 0 in the others (exact, with no carries between bytes).
constexpr word zero_bytes(word v) {
    return ~(((v & low7) + low7) | v | low7);
}

// Index, in memory order, of the first byte flagged by zero_bytes (mask not 0).
constexpr std::size_t first_flagged(word mask) {
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
}

// Index, in memory order, of the first zero byte among the eight of v; 8 when there is none.
constexpr std::size_t first_zero(word v) {
    const word mask = zero_bytes(v);
    return mask == 0 ? word_bytes : first_flagged(mask);
}

// One bit for each byte of flags (0x80 or 0 in each byte, as zero_bytes gives), bit k for byte
// k in memory order.
constexpr unsigned gather(word flags) {
    if constexpr (std::endian::native == std::endian::little) {
        // One bit at the bottom of each byte; the product sums them, shifted into place, in the
        // top byte.
        return static_cast<unsigned>(((flags >> 7) * 0x0102040810204080u) >> 56);
    } else {
        unsigned bits = 0;
        for (std::size_t k = 0; k < word_bytes; ++k)
            bits |= static_cast<unsigned>(flags >> (8 * (word_bytes - 1 - k) + 7) & 1u) << k;
        return bits;
    }
}

} // namespace ulk
