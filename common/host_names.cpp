#include "common/host_names.hpp"

#include "common/utf.hpp"

#include <array>
#include <cstddef>

namespace ulk {

namespace {

bool refused(char32_t c) {
    if (c < 0x20)
        return true;
    constexpr std::u32string_view refused_chars = U"/\\:<>\"|?*";
    return refused_chars.find(c) != std::u32string_view::npos;
}

char32_t upper(char32_t c) {
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

bool same_letters(std::u32string_view base, std::u32string_view name) {
    if (base.size() != name.size())
        return false;
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (upper(base[i]) != name[i])
            return false;
    }
    return true;
}

// Whether base (the name before its first dot, blanks at its end left off) names a device.
bool is_device(std::u32string_view base) {
    constexpr std::array<std::u32string_view, 6> fixed = {U"CON", U"PRN",    U"AUX",
                                                          U"NUL", U"CONIN$", U"CONOUT$"};
    for (const auto name : fixed) {
        if (same_letters(base, name))
            return true;
    }
    if (base.size() != 4)
        return false;
    const bool port =
        same_letters(base.substr(0, 3), U"COM") || same_letters(base.substr(0, 3), U"LPT");
    const char32_t n = base[3];
    // Windows counts the superscript digits one to three as digits here too.
    return port && ((n >= '0' && n <= '9') || n == U'\u00B9' || n == U'\u00B2' || n == U'\u00B3');
}

} // namespace

std::string windows_host_name(std::string_view stored) {
    std::u32string name;
    for (std::size_t pos = 0; pos < stored.size();) {
        const code_point cp = decode_utf8(stored, pos);
        pos += cp.length;
        name.push_back(refused(cp.value) ? U'_' : cp.value);
    }
    // Windows drops dots and blanks at the end of a name, so "a." and "a" would be one file.
    for (std::size_t i = name.size(); i > 0 && (name[i - 1] == '.' || name[i - 1] == ' '); --i)
        name[i - 1] = '_';
    std::size_t base_end = name.find('.');
    if (base_end == std::u32string::npos)
        base_end = name.size();
    std::size_t base_len = base_end;
    while (base_len > 0 && name[base_len - 1] == ' ')
        --base_len;
    if (is_device(std::u32string_view(name).substr(0, base_len)))
        name.insert(base_end, 1, U'_');
    std::string out;
    out.reserve(name.size());
    for (const char32_t c : name)
        append_utf8(out, c);
    return out;
}

} // namespace ulk
