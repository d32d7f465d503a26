// Names as the system sees them: UTF-8 inside the programs, UTF-16 at the calls of Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ulk {

// The character that begins at text[pos] and the number of bytes it takes. A byte that does not
// begin a well-formed UTF-8 sequence (an overlong form, a surrogate, a value above U+10FFFF, a
// sequence cut short) stands for itself: one byte, the character U+0080 to U+00FF of its value.
// pos must be below text.size().
struct code_point {
    char32_t value;
    std::size_t length;
};
code_point decode_utf8(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of c (at most U+10FFFF; a lone surrogate gets its 3-byte form).
void append_utf8(std::string& out, char32_t c);

// UTF-16 of a name held as UTF-8. The 3-byte forms of surrogates that utf8_from_utf16 writes
// for lone ones turn back into them, so that every name Windows hands out comes back unchanged;
// other bytes are read as decode_utf8 reads them.
std::u16string utf16_from_utf8(std::string_view text);

// UTF-8 of a UTF-16 name; a lone surrogate keeps its value in a 3-byte form.
std::string utf8_from_utf16(std::u16string_view text);

} // namespace ulk
