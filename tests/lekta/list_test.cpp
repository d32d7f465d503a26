#include "lekta/list.hpp"

#include "cli.hpp"
#include "lekta_basic.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;
using testsupport::basic_line;
using testsupport::basic_program;
using testsupport::lekta_reference;

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// An unnamed temporary file holding data, positioned at its start.
file_ptr temp_file(const bytes& data) {
    file_ptr f(std::tmpfile());
    if (!f)
        throw std::runtime_error(std::string("std::tmpfile: ") + std::strerror(errno));
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f.get()) != data.size())
        throw std::runtime_error(std::string("write to the temporary file: ") +
                                 std::strerror(errno));
    std::rewind(f.get());
    return f;
}

// Lists data through a stdio stream, block_size bytes at a time.
std::string list_file(const bytes& data, std::size_t block_size = lekta::default_block) {
    const file_ptr f = temp_file(data);
    ulk::string_sink out;
    EXPECT_EQ(lekta::list(*f, out, block_size), 0);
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
    const file_ptr f = temp_file(prog);
    ulk::string_sink out;
    EXPECT_EQ(lekta::list(*f, out, 4096), 0);
    EXPECT_EQ(out.text, "10 print A+1\n");
    EXPECT_EQ(std::ftell(f.get()), 4096);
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
    const file_ptr f = temp_file(prog);
    failing_sink out;
    EXPECT_EQ(lekta::list(*f, out), ENOSPC);
    EXPECT_EQ(out.calls, 1);
    // The input is not read to its end once nothing can be written.
    EXPECT_LT(std::ftell(f.get()), static_cast<long>(prog.size()));
}

TEST(List, ReadErrorEndsTheInput) {
    // A stream open for writing only: every read fails.
    const testsupport::scratch_dir dir;
    const std::string name = dir.write("prog", eleven + bytes{0x00, 0x00, 0x00});
    file_ptr w(std::fopen(name.c_str(), "ab"));
    ASSERT_TRUE(w) << "fopen " << name << ": " << std::strerror(errno);
    ulk::string_sink out;
    EXPECT_EQ(lekta::list(*w, out), 0);
    EXPECT_EQ(out.text, "");
}

} // namespace
