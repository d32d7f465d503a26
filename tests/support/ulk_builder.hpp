// Builds ulk object files field by field, for tests, fuzz seeds and the shipped examples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct ulk_global {
    std::string name;
    std::uint8_t segment;
    std::uint16_t value;
};

// One relocation entry: its position in the segment, its type byte, the high-byte entry's
// extra low byte and, for segment identifier 0, the undefined reference's number.
struct reloc_entry {
    unsigned pos;
    std::uint8_t type;
    std::uint8_t low = 0;
    std::uint16_t undef = 0;
};

// The table bytes for entries in ascending order of position, end byte included.
inline std::vector<std::uint8_t> reloc_table(const std::vector<reloc_entry>& entries) {
    std::vector<std::uint8_t> t;
    long last = -1;
    for (const auto& e : entries) {
        long d = static_cast<long>(e.pos) - last;
        while (d > 254) {
            t.push_back(0xFF);
            d -= 254;
        }
        t.push_back(static_cast<std::uint8_t>(d));
        t.push_back(e.type);
        if ((e.type & 0xE0) == 0x40)
            t.push_back(e.low);
        if ((e.type & 0x07) == 0) {
            t.push_back(static_cast<std::uint8_t>(e.undef & 0xFF));
            t.push_back(static_cast<std::uint8_t>(e.undef >> 8));
        }
        last = static_cast<long>(e.pos);
    }
    t.push_back(0x00);
    return t;
}

struct ulk_file {
    std::uint8_t version = 0;
    std::uint16_t mode = 0x1000;
    std::uint16_t text_base = 0x1000, data_base = 0x2000, bss_base = 0x3000, zero_base = 0x0010;
    std::uint16_t bss_len = 0, zero_len = 0, stack_size = 0;
    // Lengths of text and data default to the sizes of their bytes.
    int text_len = -1, data_len = -1;
    std::vector<std::vector<std::uint8_t>> options; // bodies; each gets its length byte
    std::vector<std::uint8_t> text, data;
    std::vector<std::string> undefs;
    std::vector<std::uint8_t> text_reloc{0x00}; // raw table bytes, end byte included
    std::vector<std::uint8_t> data_reloc{0x00};
    std::vector<ulk_global> globals;
    std::vector<std::uint8_t> trailer; // bytes behind the globals list

    static void put16(std::vector<std::uint8_t>& b, unsigned v) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }

    // The fixed header and option list only.
    std::vector<std::uint8_t> header_bytes() const {
        std::vector<std::uint8_t> b{0x01, 0x00, 'u', 'l', 'k', version};
        put16(b, mode);
        put16(b, text_base);
        put16(b,
              text_len < 0 ? static_cast<unsigned>(text.size()) : static_cast<unsigned>(text_len));
        put16(b, data_base);
        put16(b,
              data_len < 0 ? static_cast<unsigned>(data.size()) : static_cast<unsigned>(data_len));
        put16(b, bss_base);
        put16(b, bss_len);
        put16(b, zero_base);
        put16(b, zero_len);
        put16(b, stack_size);
        for (const auto& o : options) {
            b.push_back(static_cast<std::uint8_t>(o.size() + 1));
            b.insert(b.end(), o.begin(), o.end());
        }
        b.push_back(0x00);
        return b;
    }

    std::vector<std::uint8_t> bytes() const {
        auto b = header_bytes();
        b.insert(b.end(), text.begin(), text.end());
        b.insert(b.end(), data.begin(), data.end());
        put16(b, static_cast<unsigned>(undefs.size()));
        for (const auto& u : undefs) {
            b.insert(b.end(), u.begin(), u.end());
            b.push_back(0x00);
        }
        b.insert(b.end(), text_reloc.begin(), text_reloc.end());
        b.insert(b.end(), data_reloc.begin(), data_reloc.end());
        put16(b, static_cast<unsigned>(globals.size()));
        for (const auto& g : globals) {
            b.insert(b.end(), g.name.begin(), g.name.end());
            b.push_back(0x00);
            b.push_back(g.segment);
            put16(b, g.value);
        }
        b.insert(b.end(), trailer.begin(), trailer.end());
        return b;
    }
};

} // namespace testsupport
