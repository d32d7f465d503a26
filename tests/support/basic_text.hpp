// BASIC listings as people type them, for atkel's tests and fuzz target: each choice byte
// picks the next piece of the listing (a keyword, a character, or a new line).
#pragma once

#include "basic/keywords.hpp"

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The characters a piece may be: the computer's letters (shown in upper case), digits,
// punctuation, lower-case letters that form no keyword on their own, control codes and the
// bytes CC to FF. Never 00, LF, CR or a token byte 80 to CB: those a listing cannot carry
// through a round trip.
inline const std::string& typed_characters() {
    static const std::string chars = [] {
        std::string s = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \"\":,;$%#()=.+-*/<>^?!&'@[]"
                        "abcdefghijklmnopqrstuvwxyz";
        for (unsigned b = 0x01; b < 0x20; ++b)
            if (b != '\n' && b != '\r')
                s += static_cast<char>(b);
        for (unsigned b = 0xCC; b <= 0xFF; ++b)
            s += static_cast<char>(b);
        return s;
    }();
    return chars;
}

// A listing made from the choices. Plain: every line "N text\n" with N rising from the first
// choice, as lekta lists; lekta's listing of the program is then the text itself, so "?"
// (listed as "print") is left out. Messy: also "?", leading spaces, leading zeros, no space
// after the number, CR LF line ends, blank lines, and no line feed at the end.
inline std::string typed_program(std::span<const std::uint8_t> choices, bool messy) {
    constexpr unsigned new_line = 76; // choices below are keywords
    constexpr unsigned line_kinds = 10;
    const std::string& chars = typed_characters();
    struct line {
        unsigned number;
        unsigned style; // the choice that began the line: picks its messy form
        std::string text;
    };
    std::vector<line> lines{{choices.empty() ? 10u : choices[0] * 3u, 0, {}}};
    for (std::size_t i = 1; i < choices.size(); ++i) {
        const unsigned c = choices[i];
        std::string& text = lines.back().text;
        if (c < new_line) {
            text += basic::keywords[c];
        } else if (c < new_line + line_kinds) {
            // Mostly rising; over the top the numbers begin again, which only warns.
            unsigned number = lines.back().number + (c - new_line) * 7 + 1;
            if (number > 0xFFFF)
                number = c;
            lines.push_back({number, c + static_cast<unsigned>(i), {}});
        } else {
            char ch = chars[(c - new_line - line_kinds) % chars.size()];
            if (ch == '?' && !messy)
                ch = '!';
            // "?#" is stored as print and '#' but listed as print#: not typed here.
            if (ch == '#' && !text.empty() && text.back() == '?')
                text += ' ';
            text += ch;
        }
    }
    std::string out;
    for (const line& l : lines) {
        const unsigned style = messy ? l.style : 0;
        if (style % 5 == 1)
            out += "  \t \r\n"; // a blank line before this one
        if (style % 7 == 2)
            out += "   ";
        if (style % 3 == 1)
            out += "00";
        out += std::to_string(l.number);
        // Without the space a text that begins with a digit or a space would read differently.
        const bool bare = style % 4 == 3 && !l.text.empty() && l.text[0] != ' ' &&
                          (l.text[0] < '0' || l.text[0] > '9');
        if (!bare)
            out += ' ';
        out += l.text;
        out += style % 2 == 1 ? "\r\n" : "\n";
    }
    if (messy && !choices.empty() && choices.back() % 3 == 0)
        out.pop_back(); // the last line without its line feed (a CR before it is dropped too)
    return out;
}

// A listing from count random choices.
inline std::string random_typed_program(std::mt19937& rng, std::size_t count, bool messy) {
    std::uniform_int_distribution<unsigned> byte(0, 0xFF);
    std::vector<std::uint8_t> choices(count);
    for (auto& c : choices)
        c = static_cast<std::uint8_t>(byte(rng));
    return typed_program(choices, messy);
}

} // namespace testsupport
