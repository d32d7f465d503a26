// Tokenised BASIC program files for lekta's tests and fuzz seeds, and a plain reference listing.
#pragma once

#include "basic/keywords.hpp"

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace testsupport {

using basic_bytes = std::vector<std::uint8_t>;

// One program line as the file stores it.
struct basic_line {
    std::uint16_t link = 0x0801; // any non-zero value: lekta only tests it for zero
    std::uint16_t number = 10;
    basic_bytes text; // must not hold 0x00
};

inline void put_u16(basic_bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The load address, the lines, and the end-of-program marker unless end_marker is false.
inline basic_bytes basic_program(const std::vector<basic_line>& lines, bool end_marker = true,
                                 std::uint16_t load = 0x0801) {
    basic_bytes b;
    put_u16(b, load);
    for (const auto& l : lines) {
        put_u16(b, l.link);
        put_u16(b, l.number);
        b.insert(b.end(), l.text.begin(), l.text.end());
        b.push_back(0x00);
    }
    if (end_marker)
        put_u16(b, 0x0000);
    return b;
}

// A random program: lines of random length up to max_text, every text byte drawn from 0x01 to
// 0xFF, links drawn from every non-zero value (so some have a zero low byte).
inline std::vector<basic_line> random_lines(std::mt19937& rng, std::size_t count,
                                            std::size_t max_text) {
    std::uniform_int_distribution<unsigned> link(1, 0xFFFF), number(0, 0xFFFF), byte(1, 0xFF);
    std::uniform_int_distribution<std::size_t> len(0, max_text);
    std::vector<basic_line> lines(count);
    for (auto& l : lines) {
        l.link = static_cast<std::uint16_t>(link(rng));
        if (rng() % 8 == 0)
            l.link = static_cast<std::uint16_t>(l.link & 0xFF00 ? l.link & 0xFF00 : 0x0800);
        l.number = static_cast<std::uint16_t>(number(rng));
        l.text.resize(len(rng));
        for (auto& c : l.text)
            c = static_cast<std::uint8_t>(byte(rng));
    }
    return lines;
}

// The listing of file, worked out one byte at a time in the plainest way: the yardstick the
// block-wise lister is checked against.
inline std::string lekta_reference(std::span<const std::uint8_t> file) {
    std::string out;
    if (file.size() < 2)
        return out; // cut within the load address
    std::size_t pos = 2;
    for (;;) {
        if (file.size() - pos < 2)
            return out; // cut within a link
        if (file[pos] == 0 && file[pos + 1] == 0)
            return out; // end-of-program marker
        pos += 2;
        if (file.size() - pos < 2)
            return out; // cut within a line number
        out += std::to_string(file[pos] + 256 * file[pos + 1]);
        out += ' ';
        pos += 2;
        for (;;) {
            if (pos == file.size()) {
                out += '\n'; // cut within the text: the line is ended all the same
                return out;
            }
            const std::uint8_t b = file[pos++];
            if (b == 0x00)
                break;
            if (basic::is_token(b))
                out += basic::keywords[b - basic::token_first];
            else
                out += static_cast<char>(b);
        }
        out += '\n';
    }
}

} // namespace testsupport
