// UTF-8 inside, UTF-16 at the system: the conversions both ways.
#include "common/utf.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(DecodeUtf8, ReadsEachSequenceOrOneByte) {
    struct row {
        std::string text;
        char32_t value;
        std::size_t length;
    } rows[] = {
        {"A", U'A', 1},
        {"\xC3\xA9", U'\u00E9', 2},
        {"\xE2\x82\xAC", U'\u20AC', 3},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
        {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
        {"\xE9", 0xE9, 1},             // a lead byte alone
        {"\xC3", 0xC3, 1},             // cut short at the end
        {"\xC3(", 0xC3, 1},            // followed by no continuation byte
        {"\x80", 0x80, 1},             // a continuation byte first
        {"\xC0\x80", 0xC0, 1},         // overlong
        {"\xE0\x9F\xBF", 0xE0, 1},     // overlong
        {"\xF0\x8F\xBF\xBF", 0xF0, 1}, // overlong
        {"\xED\xA0\x80", 0xED, 1},     // a surrogate
        {"\xF4\x90\x80\x80", 0xF4, 1}, // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", 0xF8, 1},
    };
    for (const auto& r : rows) {
        const ulk::code_point cp = ulk::decode_utf8(r.text, 0);
        EXPECT_EQ(cp.value, r.value) << r.text;
        EXPECT_EQ(cp.length, r.length) << r.text;
    }
}

TEST(Utf16, ConvertsBothWays) {
    struct row {
        std::string utf8;
        std::u16string utf16;
    } rows[] = {
        {"", u""},
        {"d\xC3\xA9/out.ulk", u"d\u00E9/out.ulk"},
        {"\xE6\xBC\xA2", u"\u6F22"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xED\xA0\x80", std::u16string(1, char16_t{0xD800})}, // a lone surrogate keeps its value
        {"a\xED\xBF\xBF", u"a" + std::u16string(1, char16_t{0xDFFF})},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ulk::utf16_from_utf8(r.utf8), r.utf16) << r.utf8;
        EXPECT_EQ(ulk::utf8_from_utf16(r.utf16), r.utf8) << r.utf8;
    }
}

TEST(Utf16, ReadsStrayBytesAsTheirOwnCharacters) {
    EXPECT_EQ(ulk::utf16_from_utf8("caf\xE9"), u"caf\u00E9");
    EXPECT_EQ(ulk::utf16_from_utf8("\xC3\xC3\xA9"), u"\u00C3\u00E9");
}

TEST(Utf16, EveryUnitSequenceComesBack) {
    // Every pair of units from the interesting ranges, surrogates in any order included.
    const char16_t units[] = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF,
                              0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
    for (const char16_t a : units) {
        for (const char16_t b : units) {
            const std::u16string s{a, b};
            EXPECT_EQ(ulk::utf16_from_utf8(ulk::utf8_from_utf16(s)), s)
                << std::hex << unsigned{a} << ' ' << unsigned{b};
        }
    }
}

} // namespace
