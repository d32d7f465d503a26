// The ulk object file header: 26 fixed bytes and the option list behind them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace objfmt {

// The five magic bytes every ulk object file begins with.
inline constexpr std::array<std::uint8_t, 5> cmp{0x01, 0x00, 'u', 'l', 'k'};

inline constexpr std::size_t fixed_header_size = 26;
// Bytes needed to decode the version and the mode word.
inline constexpr std::size_t mode_prefix_size = 8;

// Offsets of the fixed header's fields.
namespace off {
inline constexpr std::size_t version = 5;
inline constexpr std::size_t mode = 6;
inline constexpr std::size_t text_base = 8; // then each segment's base and length: base_at()
inline constexpr std::size_t stack_size = 24;
inline constexpr std::size_t options = 26;
} // namespace off

// Bits of the mode word.
namespace mode_bit {
inline constexpr std::uint16_t cpu65816 = 0x8000;
inline constexpr std::uint16_t pagewise = 0x4000;
inline constexpr std::uint16_t size32 = 0x2000;
inline constexpr std::uint16_t object = 0x1000;
inline constexpr std::uint16_t align_mask = 0x0003;
} // namespace mode_bit

// The four segments, in the order the header gives them.
enum class segment { text, data, bss, zero };
inline constexpr std::size_t segment_count = 4;
inline constexpr std::array<segment, segment_count> segments{segment::text, segment::data,
                                                             segment::bss, segment::zero};

// One value for each segment, looked up by the segment.
template <class T> struct per_segment {
    std::array<T, segment_count> values{};
    constexpr T& operator[](segment s) { return values[static_cast<std::size_t>(s)]; }
    constexpr const T& operator[](segment s) const { return values[static_cast<std::size_t>(s)]; }
};

// Offsets of segment s's base and length fields: the four pairs follow one another.
constexpr std::size_t base_at(segment s) {
    return off::text_base + 4 * static_cast<std::size_t>(s);
}
constexpr std::size_t len_at(segment s) {
    return base_at(s) + 2;
}

// A segment's base address and length as the header gives them.
struct segment_fields {
    std::uint16_t base = 0, len = 0;
};

// The decoded fixed header; every field is the plain unsigned value the file holds.
struct header {
    std::uint8_t version = 0;
    std::uint16_t mode = 0;
    per_segment<segment_fields> seg;
    std::uint16_t stack_size = 0;
};

// Yes when bytes holds at least five bytes and they are the magic; a shorter file never matches.
bool check_magic(std::span<const std::uint8_t> bytes);

enum class hint { none, c64, pet };

// Which Commodore BASIC program the first four bytes look like; none with fewer than four.
hint basic_hint(std::span<const std::uint8_t> bytes);

// The text of the hint line, which follows the file name and ": "; nullptr for hint::none.
const char* hint_text(hint h);

// The version and mode word from the first eight bytes; nothing when fewer are given.
std::optional<std::uint8_t> decode_version(std::span<const std::uint8_t> bytes);
std::optional<std::uint16_t> decode_mode(std::span<const std::uint8_t> bytes);

// Every field of the fixed header; nothing when fewer than 26 bytes are given.
std::optional<header> decode_header(std::span<const std::uint8_t> bytes);

// The option list walked as the file's bytes arrive, in pieces of any size, from offset 26
// on: the inspector reads a header through a small buffer of its own.
class option_walk {
  public:
    // Takes the next piece; false once the walk has met the zero byte that ends the list (the
    // rest of the piece, and any later piece, is not looked at), true while it needs more.
    bool feed(std::span<const std::uint8_t> piece);
    // The option list size so far, at least 1: 1 plus the sum of the length bytes met. A body
    // cut off by the end of the file still counts whole.
    std::uint64_t size() const { return sum_ + 1; }

  private:
    std::uint64_t sum_ = 0;  // the length bytes met; the next one stands at this offset
    std::uint64_t seen_ = 0; // the bytes fed so far
    bool ended_ = false;
};

// Option list size (at least 1) of the list at `at` in the file's bytes: 1 plus the sum of the
// length bytes met before a zero byte or the end of the data, whichever comes first.
std::uint64_t read_options(std::span<const std::uint8_t> file, std::size_t at = off::options);

// Stores the low 16 bits of value, low byte first, in the base field of segment s.
void set_base(std::span<std::uint8_t, fixed_header_size> hdr, segment s, std::int32_t value);

} // namespace objfmt
