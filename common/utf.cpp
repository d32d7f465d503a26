#include "common/utf.hpp"

#include <cstdint>

namespace ulk {

namespace {

constexpr bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

constexpr bool is_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Like decode_utf8, but with the 3-byte forms of surrogates taken as well.
code_point decode(std::string_view text, std::size_t pos, bool surrogates) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const code_point itself{lead, 1};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead < 0x80)
        return itself;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07u;
        least = 0x10000;
    } else {
        return itself;
    }
    if (text.size() - pos < length)
        return itself;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if (!is_continuation(b))
            return itself;
        c = (c << 6) | (b & 0x3Fu);
    }
    if (c < least || c > 0x10FFFF || (is_surrogate(c) && !surrogates))
        return itself;
    return {c, length};
}

} // namespace

code_point decode_utf8(std::string_view text, std::size_t pos) {
    return decode(text, pos, false);
}

void append_utf8(std::string& out, char32_t c) {
    const auto put = [&out](std::uint32_t b) { out.push_back(static_cast<char>(b)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

std::u16string utf16_from_utf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const code_point cp = decode(text, pos, true);
        pos += cp.length;
        if (cp.value < 0x10000) {
            out.push_back(static_cast<char16_t>(cp.value));
        } else {
            const char32_t v = cp.value - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return out;
}

std::string utf8_from_utf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            const char32_t hi = u - 0xD800u;
            const char32_t lo = text[i + 1] - 0xDC00u;
            append_utf8(out, 0x10000 + (hi << 10) + lo);
            ++i;
        } else {
            append_utf8(out, u);
        }
    }
    return out;
}

} // namespace ulk
