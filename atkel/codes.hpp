// The control codes and keyboard graphics of a listing: the names between braces that stand
// for bytes no editor shows, in both directions.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace atkel {

// How the letters of a listing stand for the computer's bytes.
enum class letters {
    plain,   // every byte from 0x20 to 0x7A is itself
    shifted, // a-z stand for 0x41-0x5A and A-Z for 0xC1-0xDA; 0x61-0x7A are codes
};

// The name a byte is written with between braces ("clr", "shift-a"); empty for a byte that has
// none and is written "{$xx}".
[[nodiscard]] std::string_view code_name(std::uint8_t b);

// The ASCII character a byte is written as in a listing, or 0 when it is written as a code.
[[nodiscard]] constexpr std::uint8_t plain_character(std::uint8_t b, letters l) {
    if (l == letters::shifted) {
        if (b >= 0x41 && b <= 0x5A)
            return static_cast<std::uint8_t>(b + 0x20);
        if (b >= 0xC1 && b <= 0xDA)
            return static_cast<std::uint8_t>(b - 0x80);
        if (b >= 0x61 && b <= 0x7A)
            return 0;
    }
    return b >= 0x20 && b <= 0x7A ? b : 0;
}

// The byte an ASCII character of a listing stands for, outside codes and keywords.
[[nodiscard]] constexpr std::uint8_t character_byte(std::uint8_t c, letters l) {
    if (l == letters::shifted) {
        if (c >= 'a' && c <= 'z')
            return static_cast<std::uint8_t>(c - 0x20);
        if (c >= 'A' && c <= 'Z')
            return static_cast<std::uint8_t>(c + 0x80);
    }
    return c;
}

// What the text between a code's braces stands for.
struct code_value {
    enum class kind { bytes, unknown, nul };
    kind what = kind::unknown;
    std::uint8_t byte = 0;
    unsigned count = 0; // 1 to 255
};

// Reads the text between the braces of a code: a name in any case and any of its spellings,
// "$xx" in hexadecimal, or 1 to 255 in decimal, each alone, with "*count" behind it or with
// "count " before it. A code for the byte 0 is kind::nul; anything else not understood, a count
// of 0 or above 255 among it, is kind::unknown.
[[nodiscard]] code_value read_code(std::string_view inside);

// The longest code that stands for one byte, braces included: "{001 shift return}". A line's
// text longer than this many times the bytes of a program cannot fit in one.
inline constexpr std::size_t max_code_text = 18;

} // namespace atkel
