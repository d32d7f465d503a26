// What the command-line tests of tolven share: the test program, the expected lines, and a
// fixture that runs tolven in a scratch directory.
#pragma once

#include "cli.hpp"
#include "ulk_builder.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tolven_cli {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testsupport::bytes;
using testsupport::reloc_table;
using strings = std::vector<std::string>;

inline const std::string tolven = TOLVEN_PATH;

inline const std::string usage =
    "tolven: relocates 'ulk' files\n"
    "  tolven [options] [filenames...]\n"
    "options:\n"
    "  -v        = print version number\n"
    "  -h, -?    = print this help\n"
    "  -b? adr   = relocates segment '?' (i.e. 't' for text segment,\n"
    "              'd' for data, 'b' for bss and 'z' for zeropage) to the new\n"
    "              address 'adr'.\n"
    "  -o file   = uses 'file' as output file. otherwise write to 'a.ulk'.\n"
    "  -x?       = extracts text '?'='t' or data '?'='d' segment from file\n"
    "              instead of writing back the whole file\n";

inline std::string read_line(const std::string& in, const std::string& out = "a.ulk") {
    return "tolven: read file " + in + " -> " + out + "\n";
}

inline std::uint8_t lo(unsigned v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}
inline std::uint8_t hi(unsigned v) {
    return static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// A small program as it looks when its segments lie at the given bases: every relocated field
// is computed here from the bases, not by the relocator, so a file built for other bases is
// the exact expected result of relocating this one.
inline testsupport::ulk_file program(unsigned tb, unsigned db, unsigned bb, unsigned zb) {
    testsupport::ulk_file f;
    f.text_base = static_cast<std::uint16_t>(tb);
    f.data_base = static_cast<std::uint16_t>(db);
    f.bss_base = static_cast<std::uint16_t>(bb);
    f.zero_base = static_cast<std::uint16_t>(zb);
    f.bss_len = 0x100;
    f.zero_len = 4;
    f.options = {{'o', 'k'}};
    f.text = {
        0x20, lo(tb + 3),     hi(tb + 3), // jsr text+3: word entry, text
        0xA9, hi(db + 0x34),              // lda #>(data+$34): high-byte entry, data
        0xA2, lo(db + 0x102),             // ldx #<(data+$102): low-byte entry, data
        0x34, 0x12,                       // an undefined reference's address: word entry, segment 0
    };
    f.data = {
        lo(tb),     hi(tb),     // word entry, text
        lo(db + 2), hi(db + 2), // word entry, data
        lo(bb),     hi(bb),     // word entry, bss
        lo(zb + 1),             // low-byte entry, zero page
    };
    f.undefs = {"ext"};
    f.text_reloc = reloc_table({{1, 0x82}, {4, 0x43, lo(db + 0x34)}, {6, 0x23}, {7, 0x80, 0, 0}});
    f.data_reloc = reloc_table({{0, 0x82}, {2, 0x83}, {4, 0x84}, {6, 0x25}});
    f.globals = {{"main", 2, static_cast<std::uint16_t>(tb)},
                 {"tab", 3, static_cast<std::uint16_t>(db + 2)},
                 {"abs", 0x0A, 0x1234}};
    return f;
}

inline bytes sound() {
    return program(0x1000, 0x2000, 0x3000, 0x0010).bytes();
}

struct expect {
    std::string out, err;
    int status = 0;
};

inline void check(const testsupport::run_result& got, const expect& want, const std::string& what) {
    EXPECT_EQ(got.out, want.out) << what;
    EXPECT_EQ(got.err, want.err) << what;
    EXPECT_EQ(got.status, want.status) << what;
}

inline std::string joined(const strings& args) {
    std::string s = "tolven";
    for (const auto& a : args)
        s += " [" + a + "]";
    return s;
}

class Tolven : public ::testing::Test {
  protected:
    testsupport::scratch_dir dir;
    testsupport::run_result run(const strings& args, long max_open_files = -1) {
        testsupport::run_options o;
        o.cwd = dir.path();
        o.max_open_files = max_open_files;
        return testsupport::run(tolven, args, o);
    }
    bytes file(const std::string& name) { return testsupport::read_file(dir / name); }
    bool exists(const std::string& name) { return fs::exists(dir / name); }
    // Names in the directory, to show that no temporary file is left behind.
    std::vector<std::string> listing() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace tolven_cli
