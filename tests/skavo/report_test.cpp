// The header report over bytes in memory: how each file ends, and that nothing behind the
// option list is read.
#include "cli.hpp"
#include "skavo/cli.hpp"
#include "skavo/report.hpp"
#include "ulk_builder.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;
using testsupport::ulk_file;

// What one report run leaves behind: the outcome, how far the source was read, and everything
// written to each stream.
struct captured {
    skavo::outcome result;
    long stopped_at; // how many bytes the report asked for
    std::string out, err;
};

// Shared with fixed_size: report sets it to the file's length before each run, so the size lookup
// answers that length with no error.
std::uint64_t size_asked = 0;
skavo::size_answer fixed_size(const char*) {
    return {size_asked, {}};
}
// A lookup that finds no size; its text "gone" is what the report prints after the file name.
skavo::size_answer no_size(const char*) {
    return {std::nullopt, "gone"};
}

// A temporary file for one of the report's streams; without one the test cannot go on.
std::FILE* temp_stream(const char* which) {
    std::FILE* f = std::tmpfile();
    if (f == nullptr)
        throw std::runtime_error(std::string("std::tmpfile for ") + which + ": " +
                                 std::strerror(errno));
    return f;
}

// A file's bytes in memory that trickle in, as from a slow pipe: each read brings no more than
// enough, so that where the source stands afterwards is as far as the report asked.
class trickle final : public skavo::byte_source {
  public:
    // Keeps a reference, so the bytes must outlive the source.
    explicit trickle(const bytes& b) : bytes_(b) {}
    ulk::read_result read(std::span<std::uint8_t> buf, std::size_t enough) override {
        // Hands out the smallest of what was asked for, what fits and what is left, so with 31
        // bytes left and enough at 5 a read gives 5 and at_ stops at exactly the byte the report
        // needed.
        const std::size_t n = std::min({enough, buf.size(), bytes_.size() - at_});
        std::copy_n(bytes_.begin() + static_cast<long>(at_), n, buf.begin());
        at_ += n;
        return {n, 0};
    }
    std::size_t at() const { return at_; }

  private:
    const bytes& bytes_;
    std::size_t at_ = 0;
};

// Runs report_file over a trickle source with two temporary streams, then reads each stream back
// from its start into a string.
captured report(const bytes& file, const skavo::settings& s, skavo::size_lookup size = fixed_size) {
    trickle in(file);
    std::FILE* out = temp_stream("standard output");
    std::FILE* err = temp_stream("standard error");
    size_asked = file.size();
    ulk::reporter rep("skavo: ", out, err);
    // in.at() is taken after report_file returns, so it records the furthest byte the report asked
    // for.
    captured c{skavo::report_file(in, "f", s, size, rep), static_cast<long>(in.at()), {}, {}};
    for (auto [f, text] : {std::pair{out, &c.out}, std::pair{err, &c.err}}) {
        std::rewind(f);
        for (int ch; (ch = std::fgetc(f)) != EOF;)
            text->push_back(static_cast<char>(ch));
        std::fclose(f);
    }
    return c;
}

TEST(SkavoReport, OutcomesAndWhereTheReadStops) {
    ulk_file with_opts;
    with_opts.options = {{'A', 'B'}, {}};
    with_opts.text = {1, 2, 3};
    const bytes good = with_opts.bytes();
    bytes size32 = good;
    // Changing byte 7 to 0x30 makes the report stop after 8 bytes with size32.
    size32[7] = 0x30;
    const skavo::settings report_mode;
    struct row {
        const char* what;
        bytes file;
        skavo::outcome want;
        long stopped_at;
    } rows[] = {
        // 26 fixed bytes, then 03 41 42, 01, 00: the header ends at 31.
        {"whole file", good, skavo::outcome::reported, 31},
        {"options cut off", bytes(good.begin(), good.begin() + 28), skavo::outcome::reported, 28},
        {"no magic", {0x01, 0x08, 0x00, 0x08, 0, 0, 0, 0, 0}, skavo::outcome::not_ulk, 8},
        {"too short for the mode word", bytes(good.begin(), good.begin() + 7),
         skavo::outcome::not_ulk, 7},
        {"32-bit sizes", size32, skavo::outcome::size32, 8},
        {"truncated", bytes(good.begin(), good.begin() + 20), skavo::outcome::truncated, 20},
    };
    // The error stream stays empty exactly when the outcome is reported; every other outcome
    // writes a line there.
    for (const auto& r : rows) {
        const captured c = report(r.file, report_mode);
        EXPECT_EQ(c.result, r.want) << r.what;
        EXPECT_EQ(c.stopped_at, r.stopped_at) << r.what;
        EXPECT_EQ(c.err.empty(), r.want == skavo::outcome::reported) << r.what;
    }
}

// With only brolpar set the failing lookup is never used and the -b line still appears; once
// rompar is set the size is needed, so the run ends with no_size, nothing on standard output and
// the lookup's text on standard error.
TEST(SkavoReport, SizeLookupOnlyForTheNextFileAddress) {
    const bytes good = ulk_file{}.bytes();
    skavo::settings s;
    s.brolpar = true;
    captured c = report(good, s, no_size);
    EXPECT_EQ(c.result, skavo::outcome::reported);
    EXPECT_EQ(c.out, "-bt 4096 -bd 8192 -bb 12288 -bz 16 \n");
    s.rompar = 1;
    c = report(good, s, no_size);
    EXPECT_EQ(c.result, skavo::outcome::no_size);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "skavo: f: gone\n");
}

// The rows follow text_base + file_size - header_size + romoff, e.g. 4096 + 100 - 27 + 0 = 4169;
// the last two rows show the size difference held at plus or minus 2^62 before the offset is
// added.
TEST(SkavoReport, NextFileAddressIsExact) {
    struct row {
        std::uint16_t text_base;
        std::uint64_t header_size, file_size;
        std::int32_t romoff;
        std::int64_t want;
    } rows[] = {
        {4096, 27, 100, 0, 4169},
        {0xFFFF, 27, 27, INT32_MAX, 0xFFFFLL + INT32_MAX},
        {0, 27, 0, INT32_MIN, -27LL + INT32_MIN},
        {0, 0, UINT64_MAX, INT32_MAX, (1LL << 62) + INT32_MAX},
        {0, UINT64_MAX, 0, INT32_MIN, -(1LL << 62) + INT32_MIN},
    };
    for (const auto& r : rows)
        EXPECT_EQ(skavo::next_file_address(r.text_base, r.header_size, r.file_size, r.romoff),
                  r.want)
            << r.header_size << " " << r.file_size;
}

} // namespace

// Standard output is flushed before each failure line, so that a log taking both streams keeps
// every line in the order it was written.
TEST(MergedLog, LinesKeepTheirOrder) {
    testsupport::scratch_dir dir;
    ulk_file wide;
    wide.mode = 0x2000;
    const std::string prg = dir.write("a.prg", {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00});
    const std::string w32 = dir.write("w.ulk", wide.header_bytes());
    const std::string missing = (dir / "missing").string();
    const std::string log = (dir / "log").string();
    // Both streams append to one log; standard error is unbuffered, so its lines land at once and
    // the expected order only holds if the buffered standard output is flushed before each of
    // them.
    std::FILE* out = std::fopen(log.c_str(), "ab");
    ASSERT_NE(out, nullptr) << "fopen " << log << ": " << std::strerror(errno);
    std::FILE* err = std::fopen(log.c_str(), "ab");
    ASSERT_NE(err, nullptr) << "fopen " << log << ": " << std::strerror(errno);
    std::setvbuf(err, nullptr, _IONBF, 0);
    const char* words[] = {prg.c_str(), w32.c_str(), missing.c_str()};
    // A file that is not ulk, one with 32-bit sizes and a missing file each give a line on
    // standard error, yet the exit status stays exit_ok.
    EXPECT_EQ(skavo::run(words, out, err), ulk::exit_ok);
    std::fclose(out);
    std::fclose(err);
    // The BASIC guess follows its not-an-ulk line, and the header lines of w.ulk come before its
    // 32-bit failure.
    EXPECT_EQ(testsupport::as_string(testsupport::read_file(log)),
              "skavo: " + prg + ": not an ulk file!\n" + prg +
                  ": C64 BASIC executable (start address $0801)?\n" + w32 +
                  ": ulk version 0 executable file\n mode: 2000 =[executable][32bit][byte "
                  "relocation][CPU "
                  "6502][align 1]\nskavo: " +
                  w32 + ": 32 bit size not supported\nskavo: " + missing +
                  ": No such file or directory\n");
}
