// The keyword table of Commodore BASIC V2: one text for each token from 0x80 to 0xCB. lekta
// lists a program by it and atkel tokenises a listing by it: the two are each other's inverse.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace basic {

inline constexpr std::uint8_t token_first = 0x80;
inline constexpr std::uint8_t token_last = 0xCB;

// The keyword texts in token order, looked up by the token value minus token_first.
// Token values above token_last have no entry: they are plain characters.
// clang-format off
inline constexpr std::array<std::string_view, 76> keywords{
    /* 0x80 */ "end", "for", "next", "data", "input#", "input", "dim", "read",
    /* 0x88 */ "let", "goto", "run", "if", "restore", "gosub", "return", "rem",
    /* 0x90 */ "stop", "on", "wait", "load", "save", "verify", "def", "poke",
    /* 0x98 */ "print#", "print", "cont", "list", "clr", "cmd", "sys", "open",
    /* 0xA0 */ "close", "get", "new", "tab(", "to", "fn", "spc(", "then",
    /* 0xA8 */ "not", "step", "+", "-", "*", "/", "^", "and",
    /* 0xB0 */ "or", ">", "=", "<", "sgn", "int", "abs", "usr",
    /* 0xB8 */ "fre", "pos", "sqr", "rnd", "log", "exp", "cos", "sin",
    /* 0xC0 */ "tan", "atn", "peek", "len", "str$", "val", "asc", "chr$",
    /* 0xC8 */ "left$", "right$", "mid$", "go",
};
// clang-format on
static_assert(keywords.size() == token_last - token_first + 1);

// True for the bytes that the table expands.
constexpr bool is_token(std::uint8_t b) {
    return b >= token_first && b <= token_last;
}

} // namespace basic
