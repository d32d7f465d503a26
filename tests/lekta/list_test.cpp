#include "lekta/list.hpp"

#include "cli.hpp"
#include "lekta_basic.hpp"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;
using testsupport::basic_line;
using testsupport::basic_program;
using testsupport::lekta_reference;

// A scratch file holding data, open for reading at its start.
struct temp_input {
    explicit temp_input(const bytes& data) : in(ulk::open_input(dir.write("prog", data).c_str())) {
        if (!in.is_open())
            throw std::runtime_error("cannot open the scratch file");
    }
    // How many bytes are left behind where the reads stand.
    std::size_t left() {
        std::vector<std::uint8_t> rest(1 << 21);
        return in.read(rest).count;
    }
    testsupport::scratch_dir dir;
    ulk::input_file in;
};

// Lists data through the file layer, block_size bytes at a time.
std::string list_file(const bytes& data, std::size_t block_size = lekta::default_block) {
    temp_input f(data);
    ulk::string_sink out;
    EXPECT_EQ(lekta::list(f.in, out, block_size), 0);
    return out.text;
}

// Feeds data to a lister in pieces of the given size, with an output buffer of out_capacity.
std::string list_pieces(const bytes& data, std::size_t piece, std::size_t out_capacity) {
    ulk::string_sink out;
    lekta::lister l(out, out_capacity);
    for (std::size_t i = 0; i < data.size(); i += piece) {
        const std::size_t n = std::min(piece, data.size() - i);
        if (!l.feed(std::span<const std::uint8_t>(data).subspan(i, n)))
            break;
    }
    EXPECT_TRUE(l.finish());
    return out.text;
}

// The eleven bytes of the example program: load address, link, number 10, print A+1.
const bytes eleven{0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x99, 0x20, 0x41, 0xAA, 0x31};

bytes operator+(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(List, Examples) {
    const struct row {
        const char* what;
        bytes in;
        std::string want;
    } rows[] = {
        {"empty file", {}, ""},
        {"one byte of load address", {0x01}, ""},
        {"load address only", {0x01, 0x08}, ""},
        {"load address and end marker", {0x01, 0x08, 0x00, 0x00}, ""},
        {"the eleven-byte program", eleven + bytes{0x00, 0x00, 0x00}, "10 print A+1\n"},
        {"empty line keeps its space",
         {0x01, 0x08, 0x05, 0x08, 0x0A, 0x00, 0x00, 0x00, 0x00},
         "10 \n"},
        {"line number 0", {0x01, 0x08, 0x05, 0x08, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00}, "0 A\n"},
        {"line number 65535",
         {0x01, 0x08, 0x07, 0x08, 0xFF, 0xFF, 0x41, 0x00, 0x00, 0x00},
         "65535 A\n"},
        {"line number 256",
         {0x01, 0x08, 0x07, 0x08, 0x00, 0x01, 0x41, 0x00, 0x00, 0x00},
         "256 A\n"},
        {"every width of line number",
         basic_program({{0x0801, 9, {}},
                        {0x0801, 10, {}},
                        {0x0801, 99, {}},
                        {0x0801, 100, {}},
                        {0x0801, 999, {}},
                        {0x0801, 1000, {}},
                        {0x0801, 9999, {}},
                        {0x0801, 10000, {}}}),
         "9 \n10 \n99 \n100 \n999 \n1000 \n9999 \n10000 \n"},
        {"links with one zero byte go on",
         {0x01, 0x08,                         // load address
          0x00, 0x08, 0x01, 0x00, 0x42, 0x00, // link 0x0800, line 1
          0x01, 0x00, 0x02, 0x00, 0x43, 0x00, // link 0x0001, line 2
          0x00, 0x00},
         "1 B\n2 C\n"},
        {"load address is ignored",
         {0x00, 0x00, 0x01, 0x01, 0x07, 0x00, 0x41, 0x00, 0x00, 0x00},
         "7 A\n"},
        {"token inside quotes",
         {0x01, 0x08, 0x01, 0x01, 0x0A, 0x00, 0x22, 0x93, 0x22, 0x00},
         "10 \"load\"\n"},
        {"no context after rem or data",
         {0x01, 0x08, 0x01, 0x01, 0x0A, 0x00, 0x8F, 0x20, 0x99, 0x83, 0xAA, 0x00},
         "10 rem printdata+\n"},
        {"first and last token",
         {0x01, 0x08, 0x01, 0x01, 0x0A, 0x00, 0x80, 0xCB, 0x00},
         "10 endgo\n"},
        {"the longest keyword",
         {0x01, 0x08, 0x01, 0x01, 0x0A, 0x00, 0x8C, 0x8C, 0x00},
         "10 restorerestore\n"},
        {"characters unchanged",
         {0x01, 0x08, 0x01, 0x01, 0x0A, 0x00, 0x01, 0x0D, 0x7F, 0xCC, 0xFF, 0x00},
         std::string("10 \x01\x0D\x7F\xCC\xFF\n")},
        {"cut within a link", {0x01, 0x08, 0x0B}, ""},
        {"cut within a later link", eleven + bytes{0x00, 0x0B}, "10 print A+1\n"},
        {"cut after a terminator", eleven + bytes{0x00}, "10 print A+1\n"},
        {"cut within a line number", {0x01, 0x08, 0x0B, 0x08, 0x0A}, ""},
        {"cut right after a line number", {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00}, "10 \n"},
        {"cut within a line text", {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x99, 0x20}, "10 print \n"},
        {"bytes after the end marker",
         eleven + bytes{0x00, 0x00, 0x00, 0x0B, 0x08, 0x14, 0x00, 0x41, 0x00, 0x00, 0x00},
         "10 print A+1\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(list_file(r.in), r.want);
        EXPECT_EQ(list_pieces(r.in, 1, 1), r.want);
        // The reference that the large and fuzzed inputs are checked against agrees too.
        EXPECT_EQ(lekta_reference(r.in), r.want);
    }
}

// A small program with a token in quotes, an empty line, line 65535 and a link with a zero
// low byte, then the end marker and a stray byte.
bytes sound_program() {
    bytes p = basic_program({
        {0x080B, 10, {0x99, 0x20, 0x41, 0xAA, 0x31}},
        {0x0811, 20, {}},
        {0x0800, 65535, {0x22, 0x93, 0x22, 0xCB, 0xFF}},
        {0x0900, 7, {0x8C}},
    });
    p.push_back(0x41);
    return p;
}

// A line's text as the file stores it, written as its listing with each token in braces by
// its value: "{99} A" is the token 0x99 followed by " A".
bytes stored_text(std::string_view text) {
    bytes b;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            b.push_back(static_cast<std::uint8_t>(
                std::stoul(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 3;
        } else {
            b.push_back(static_cast<std::uint8_t>(text[i]));
        }
    }
    return b;
}

// A program as people write them, every keyword in it at least once, and its listing.
TEST(List, EveryKeywordInAProgram) {
    const struct row {
        std::uint16_t number;
        std::string_view stored;
        std::string_view listed;
    } rows[] = {
        {10, "{8f} EVERY KEYWORD", "rem EVERY KEYWORD"},
        {20, "{86} A(10):{88} B{b2}1:{96} {a5}F(X){b2}X{ac}2", "dim A(10):let B=1:def fnF(X)=X*2"},
        {30, "{81} I{b2}1 {a4} 10 {a9} 2:{87} A(I):{82} I",
         "for I=1 to 10 step 2:read A(I):next I"},
        {40, "{83} 1,2,3", "data 1,2,3"},
        {50, "{9f} 1,8,15:{98}1,\"I\":{a0} 1:{9d} 4", "open 1,8,15:print#1,\"I\":close 1:cmd 4"},
        {60, "{84}1,A$:{85} \"NAME\";N$:{a1} K$", "input#1,A$:input \"NAME\";N$:get K$"},
        {70, "{8b} A{b3}{b1}B {a7} {8d} 200", "if A<>B then gosub 200"},
        {80, "{91} X {89} 100,200:{cb} {a4} 300", "on X goto 100,200:go to 300"},
        {90, "{99} {a3}5){a6}2){c7}(65);{c4}(1){aa}{c8}(A$,1){aa}{c9}(A$,1){aa}{ca}(A$,2,1)",
         "print tab(5)spc(2)chr$(65);str$(1)+left$(A$,1)+right$(A$,1)+mid$(A$,2,1)"},
        {100, "A{b2}{b4}(X){ab}{b5}(X){aa}{b6}(X){ac}{b7}(0){ad}{b8}(0){ae}{b9}(0)",
         "A=sgn(X)-int(X)+abs(X)*usr(0)/fre(0)^pos(0)"},
        {110,
         "B{b2}{ba}(2){aa}{bb}(1){aa}{bc}(2){aa}{bd}(1){aa}{be}(0){aa}{bf}(0){aa}{c0}(0){aa}{c1}("
         "1)",
         "B=sqr(2)+rnd(1)+log(2)+exp(1)+cos(0)+sin(0)+tan(0)+atn(1)"},
        {120, "C{b2}{c2}(1){aa}{c3}(A$){aa}{c5}(\"1\"){aa}{c6}(A$)",
         "C=peek(1)+len(A$)+val(\"1\")+asc(A$)"},
        {130, "{8b} {a8} A {af} B {b0} C {a7} {8e}", "if not A and B or C then return"},
        {140, "{97} 53280,0:{92} 198,1:{9e} 64738", "poke 53280,0:wait 198,1:sys 64738"},
        {150, "{93} \"P\",8:{94} \"P\",8:{95} \"P\",8", "load \"P\",8:save \"P\",8:verify \"P\",8"},
        {160, "{8c}:{9c}:{9b}:{9a}:{90}:{8a}:{a2}:{80}", "restore:clr:list:cont:stop:run:new:end"},
    };
    std::vector<basic_line> lines;
    std::string want;
    bool seen[256] = {};
    for (const auto& r : rows) {
        lines.push_back({0x0801, r.number, stored_text(r.stored)});
        for (const std::uint8_t b : lines.back().text)
            seen[b] = true;
        want += std::to_string(r.number) + " " + std::string(r.listed) + "\n";
    }
    // The program holds every token from 0x80 to 0xCB.
    for (unsigned t = 0x80; t <= 0xCB; ++t)
        EXPECT_TRUE(seen[t]) << std::hex << t;
    EXPECT_EQ(list_file(basic_program(lines)), want);
}

// Bytes past the last token, 0xCC to 0xFF, are characters, listed as they are.
TEST(List, BytesPastTheLastTokenAreCharacters) {
    basic_line line;
    std::string want = "10 ";
    for (unsigned b = 0xCC; b <= 0xFF; ++b) {
        line.text.push_back(static_cast<std::uint8_t>(b));
        want += static_cast<char>(b);
    }
    EXPECT_EQ(list_file(basic_program({line})), want + "\n");
}

TEST(List, EveryTruncationListsTheCompleteLinesAndThePartOneEnded) {
    const bytes full = sound_program();
    const std::string whole = "10 print A+1\n20 \n65535 \"load\"go\xFF\n7 restore\n";
    ASSERT_EQ(list_file(full), whole);
    std::size_t lines = 0;
    for (std::size_t n = 0; n <= full.size(); ++n) {
        SCOPED_TRACE(n);
        const bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        const std::string out = list_file(cut);
        EXPECT_EQ(out, lekta_reference(cut));
        EXPECT_EQ(list_pieces(cut, 1, 3), out);
        // Each listing is the whole one up to a point, ended by a newline, and never shrinks.
        if (!out.empty()) {
            ASSERT_EQ(out.back(), '\n');
            EXPECT_EQ(whole.compare(0, out.size() - 1, out, 0, out.size() - 1), 0) << out;
        }
        const auto now = static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
        EXPECT_GE(now, lines);
        lines = now;
    }
    EXPECT_EQ(lines, 4u);
}

TEST(List, LargeProgramMatchesTheReferenceAcrossBlockBoundaries) {
    std::mt19937 rng(5);
    auto lines = testsupport::random_lines(rng, 20000, 120);
    // One line far longer than a block and the output buffer.
    lines[10000].text.assign(3 * lekta::default_block + 17, 0x41);
    for (std::size_t i = 0; i < lines[10000].text.size(); i += 5)
        lines[10000].text[i] = 0x8C;
    const bytes prog = basic_program(lines);
    const std::string want = lekta_reference(prog);
    ASSERT_GT(want.size(), 4 * lekta::default_block);
    EXPECT_EQ(list_file(prog), want);
    EXPECT_EQ(list_file(prog, 4099), want);
    EXPECT_EQ(list_pieces(prog, 65521, 8191), want);
}

TEST(List, SmallBlocksSplitEveryField) {
    std::mt19937 rng(7);
    const bytes prog = basic_program(testsupport::random_lines(rng, 300, 12), false);
    const std::string want = lekta_reference(prog);
    for (std::size_t block = 1; block <= 13; ++block) {
        SCOPED_TRACE(block);
        EXPECT_EQ(list_file(prog, block), want);
        EXPECT_EQ(list_pieces(prog, block, block), want);
    }
}

TEST(List, StopsReadingAtTheEndMarker) {
    bytes prog = eleven + bytes{0x00, 0x00, 0x00};
    const bytes junk(1 << 20, 0x41);
    prog = prog + junk;
    temp_input f(prog);
    ulk::string_sink out;
    EXPECT_EQ(lekta::list(f.in, out, 4096), 0);
    EXPECT_EQ(out.text, "10 print A+1\n");
    EXPECT_EQ(f.left(), prog.size() - 4096);
}

// A sink that takes nothing and counts how often it was asked.
class failing_sink final : public ulk::byte_sink {
  public:
    int write(std::span<const std::uint8_t>) override {
        ++calls;
        return ENOSPC;
    }
    int calls = 0;
};

TEST(List, StopsAtTheFirstFailedWrite) {
    std::mt19937 rng(9);
    const bytes prog = basic_program(testsupport::random_lines(rng, 20000, 100));
    temp_input f(prog);
    failing_sink out;
    EXPECT_EQ(lekta::list(f.in, out), ENOSPC);
    EXPECT_EQ(out.calls, 1);
    // The input is not read to its end once nothing can be written.
    EXPECT_GT(f.left(), 0u);
}

TEST(List, ReadErrorEndsTheInput) {
    // A directory: every read fails (on Windows, the open does).
    const testsupport::scratch_dir dir;
    ulk::input_file in = ulk::open_input(dir.path().string().c_str());
    ulk::string_sink out;
    EXPECT_EQ(lekta::list(in, out), 0);
    EXPECT_EQ(out.text, "");
}

} // namespace
