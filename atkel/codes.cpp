#include "atkel/codes.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace atkel {

namespace {

struct spelling {
    std::string_view name;
    std::uint8_t byte;
};

// Every name read, the one written first for each byte. The keyboard graphics follow the
// control codes.
// clang-format off
constexpr std::array spellings{
    spelling{"stop", 0x03},
    spelling{"wht", 0x05}, spelling{"white", 0x05},
    spelling{"dish", 0x08},
    spelling{"ensh", 0x09},
    spelling{"swlc", 0x0E}, spelling{"lower case", 0x0E},
    spelling{"down", 0x11},
    spelling{"rvon", 0x12}, spelling{"rvs on", 0x12}, spelling{"reverse on", 0x12},
    spelling{"rvson", 0x12},
    spelling{"home", 0x13},
    spelling{"del", 0x14}, spelling{"delete", 0x14},
    spelling{"red", 0x1C},
    spelling{"rght", 0x1D}, spelling{"right", 0x1D},
    spelling{"grn", 0x1E}, spelling{"green", 0x1E},
    spelling{"blu", 0x1F}, spelling{"blue", 0x1F},
    spelling{"orng", 0x81}, spelling{"orange", 0x81},
    spelling{"f1", 0x85}, spelling{"f3", 0x86}, spelling{"f5", 0x87}, spelling{"f7", 0x88},
    spelling{"f2", 0x89}, spelling{"f4", 0x8A}, spelling{"f6", 0x8B}, spelling{"f8", 0x8C},
    spelling{"sret", 0x8D}, spelling{"shift return", 0x8D},
    spelling{"swuc", 0x8E}, spelling{"upper case", 0x8E},
    spelling{"blk", 0x90}, spelling{"black", 0x90},
    spelling{"up", 0x91},
    spelling{"rvof", 0x92}, spelling{"rvs off", 0x92}, spelling{"reverse off", 0x92},
    spelling{"rvsoff", 0x92},
    spelling{"clr", 0x93}, spelling{"clear", 0x93},
    spelling{"inst", 0x94}, spelling{"insert", 0x94},
    spelling{"brn", 0x95}, spelling{"brown", 0x95},
    spelling{"lred", 0x96}, spelling{"pink", 0x96}, spelling{"lt.red", 0x96},
    spelling{"gry1", 0x97}, spelling{"dark gray", 0x97}, spelling{"grey1", 0x97},
    spelling{"gry2", 0x98}, spelling{"gray", 0x98}, spelling{"grey2", 0x98},
    spelling{"lgrn", 0x99}, spelling{"light green", 0x99}, spelling{"lt green", 0x99},
    spelling{"lblu", 0x9A}, spelling{"light blue", 0x9A}, spelling{"lt blue", 0x9A},
    spelling{"gry3", 0x9B}, spelling{"light gray", 0x9B}, spelling{"grey3", 0x9B},
    spelling{"pur", 0x9C}, spelling{"purple", 0x9C},
    spelling{"left", 0x9D},
    spelling{"yel", 0x9E}, spelling{"yellow", 0x9E},
    spelling{"cyn", 0x9F}, spelling{"cyan", 0x9F},
    spelling{"shift-space", 0xA0},
    spelling{"cbm-k", 0xA1}, spelling{"cbm-i", 0xA2}, spelling{"cbm-t", 0xA3},
    spelling{"cbm-@", 0xA4}, spelling{"cbm-g", 0xA5}, spelling{"cbm-+", 0xA6},
    spelling{"cbm-m", 0xA7}, spelling{"cbm-pound", 0xA8}, spelling{"shift-pound", 0xA9},
    spelling{"cbm-n", 0xAA}, spelling{"cbm-q", 0xAB}, spelling{"cbm-d", 0xAC},
    spelling{"cbm-z", 0xAD}, spelling{"cbm-s", 0xAE}, spelling{"cbm-p", 0xAF},
    spelling{"cbm-a", 0xB0}, spelling{"cbm-e", 0xB1}, spelling{"cbm-r", 0xB2},
    spelling{"cbm-w", 0xB3}, spelling{"cbm-h", 0xB4}, spelling{"cbm-j", 0xB5},
    spelling{"cbm-l", 0xB6}, spelling{"cbm-y", 0xB7}, spelling{"cbm-u", 0xB8},
    spelling{"cbm-o", 0xB9}, spelling{"shift-@", 0xBA}, spelling{"cbm-f", 0xBB},
    spelling{"cbm-c", 0xBC}, spelling{"cbm-x", 0xBD}, spelling{"cbm-v", 0xBE},
    spelling{"cbm-b", 0xBF},
    spelling{"shift-*", 0xC0},
    spelling{"shift-a", 0xC1}, spelling{"shift-b", 0xC2}, spelling{"shift-c", 0xC3},
    spelling{"shift-d", 0xC4}, spelling{"shift-e", 0xC5}, spelling{"shift-f", 0xC6},
    spelling{"shift-g", 0xC7}, spelling{"shift-h", 0xC8}, spelling{"shift-i", 0xC9},
    spelling{"shift-j", 0xCA}, spelling{"shift-k", 0xCB}, spelling{"shift-l", 0xCC},
    spelling{"shift-m", 0xCD}, spelling{"shift-n", 0xCE}, spelling{"shift-o", 0xCF},
    spelling{"shift-p", 0xD0}, spelling{"shift-q", 0xD1}, spelling{"shift-r", 0xD2},
    spelling{"shift-s", 0xD3}, spelling{"shift-t", 0xD4}, spelling{"shift-u", 0xD5},
    spelling{"shift-v", 0xD6}, spelling{"shift-w", 0xD7}, spelling{"shift-x", 0xD8},
    spelling{"shift-y", 0xD9}, spelling{"shift-z", 0xDA},
    spelling{"shift-+", 0xDB}, spelling{"cbm--", 0xDC}, spelling{"shift--", 0xDD},
    spelling{"shift-^", 0xDE}, spelling{"cbm-*", 0xDF},
};
// clang-format on

// The written name of each byte: the first spelling of it.
constexpr std::array<std::string_view, 256> written = [] {
    std::array<std::string_view, 256> t{};
    for (const auto& s : spellings)
        if (t[s.byte].empty())
            t[s.byte] = s.name;
    return t;
}();

static_assert(std::all_of(spellings.begin(), spellings.end(), [](const spelling& s) {
    // Written in lower case, and no longer than the code length the tokeniser allows for.
    return std::none_of(s.name.begin(), s.name.end(),
                        [](char c) { return c >= 'A' && c <= 'Z'; }) &&
           s.name.size() + 6 <= max_code_text;
}));

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == y; });
}

// A decimal number of one to three digits.
std::optional<unsigned> decimal(std::string_view text) {
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    unsigned v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return v;
}

std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    c = lower(c);
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    return std::nullopt;
}

// A name, "$x" or "$xx", or a decimal number: the byte's value, which may be 0 or above 255.
std::optional<unsigned> one_byte(std::string_view text) {
    if (text.starts_with('$')) {
        text.remove_prefix(1);
        if (text.empty() || text.size() > 2)
            return std::nullopt;
        unsigned v = 0;
        for (const char c : text) {
            const auto d = hex_digit(c);
            if (!d)
                return std::nullopt;
            v = v * 16 + *d;
        }
        return v;
    }
    if (const auto n = decimal(text))
        return n;
    for (const auto& s : spellings)
        if (same_name(text, s.name))
            return s.byte;
    return std::nullopt;
}

code_value make(std::optional<unsigned> value, std::optional<unsigned> count) {
    code_value v;
    if (!value || *value > 0xFF || !count || *count == 0 || *count > 0xFF)
        return v;
    v.what = *value == 0 ? code_value::kind::nul : code_value::kind::bytes;
    v.byte = static_cast<std::uint8_t>(*value);
    v.count = *count;
    return v;
}

} // namespace

std::string_view code_name(std::uint8_t b) {
    return written[b];
}

code_value read_code(std::string_view inside) {
    // "cbm-*" and "shift-*" hold the star that a count is written behind; a name is tried whole
    // before a count is looked for.
    if (const auto v = one_byte(inside))
        return make(v, 1u);
    if (const std::size_t star = inside.rfind('*'); star != std::string_view::npos)
        if (const auto n = decimal(inside.substr(star + 1)))
            return make(one_byte(inside.substr(0, star)), n);
    if (const std::size_t space = inside.find(' '); space != std::string_view::npos)
        if (const auto n = decimal(inside.substr(0, space)))
            return make(one_byte(inside.substr(space + 1)), n);
    return {};
}

} // namespace atkel
