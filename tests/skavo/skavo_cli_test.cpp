// Runs the built skavo over small files and compares standard output, standard error and the
// exit status byte for byte.
#include "skavo/cli.hpp"
#include "skavo_cli.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace skavo_cli;

TEST(SkavoCli, UsageAndEarlyEnd) {
    const fixture a{"a.ulk", ulk()};
    check_cases({
        {"no words", {}, {}, usage_text, ""},
        {"-h", {}, {"-h"}, usage_text, ""},
        {"-?", {}, {"-?"}, usage_text, ""},
        {"-h with trailing characters", {}, {"-help"}, usage_text, ""},
        {"files before -h are handled, words after it are not",
         {a},
         {"a.ulk", "-h", "b.ulk", "-x"},
         default_report("a.ulk") + usage_text,
         ""},
    });
}

TEST(SkavoCli, OptionWords) {
    const fixture a{"a.ulk", ulk()};
    const std::string params = "-bt 4096 -bd 8192 -bb 12288 -bz 16 \n";
    check_cases({
        {"unknown option, the walk goes on",
         {a},
         {"-x", "a.ulk"},
         default_report("a.ulk"),
         "skavo: -x unknown option\n"},
        {"letter case counts, a lone dash is unknown",
         {},
         {"-p", "-V", "-H", "-", "--", "-xyz"},
         "",
         "skavo: -p unknown option\nskavo: -V unknown option\nskavo: -H unknown option\n"
         "skavo: - unknown option\nskavo: -- unknown option\nskavo: -xyz unknown option\n"},
        {"-v between two files",
         {a, {"b.ulk", ulk()}},
         {"a.ulk", "-v", "b.ulk"},
         default_report("a.ulk") + "skavo: Version 0.2\n" + default_report("b.ulk"),
         ""},
        {"-vx is -v", {}, {"-vx"}, "skavo: Version 0.2\n", ""},
        {"-P holds for every later file",
         {a, {"b.ulk", ulk()}},
         {"-P", "a.ulk", "b.ulk"},
         params + params,
         ""},
        {"-Pxyz is -P", {a}, {"-Pxyz", "a.ulk"}, params, ""},
        {"options act only on later files",
         {a},
         {"a.ulk", "-P", "a.ulk"},
         default_report("a.ulk") + params,
         ""},
        {"-a takes the next word as its offset, nothing is opened", {}, {"-a", "missing"}, "", ""},
        {"-a as the last word", {}, {"-a"}, "", ""},
        {"-A as the last word after a file", {a}, {"a.ulk", "-A"}, default_report("a.ulk"), ""},
        {"a file name is any word without a leading dash",
         {},
         {"missing", "", "+x"},
         "",
         "skavo: missing: No such file or directory\nskavo: : No such file or directory\n"
         "skavo: +x: No such file or directory\n"},
    });
}

// The next-file address is text base - header size + file size + offset.
TEST(SkavoCli, RomOffsets) {
    // 100 bytes in all: header of 27 and 73 bytes behind it.
    bytes hundred = ulk_file{}.header_bytes();
    hundred.resize(100, 0xEA);
    const fixture a{"a.ulk", hundred};
    ulk_file top;
    top.text_base = 0xFFFF;
    bytes top_bytes = top.header_bytes();
    top_bytes.resize(100, 0xEA);
    const fixture t{"top.ulk", top_bytes};
    check_cases({
        {"-a, offset 0: 4096 - 27 + 100", {a}, {"-a", "0", "a.ulk"}, "-A 4169 \n", ""},
        {"-A, offset 0", {a}, {"-A", "0", "a.ulk"}, "4169 \n", ""},
        {"glued offset", {a}, {"-a100", "a.ulk"}, "-A 4269 \n", ""},
        {"separate negative offset is used up", {a}, {"-a", "-5", "a.ulk"}, "-A 4164 \n", ""},
        {"glued negative offset", {a}, {"-A-5", "a.ulk"}, "4164 \n", ""},
        {"white space and plus sign", {a}, {"-a", " \t+7x", "a.ulk"}, "-A 4176 \n", ""},
        {"no digits give 0",
         {a},
         {"-a$1000", "a.ulk", "-A", "0x10", "a.ulk"},
         "-A 4169 \n4169 \n",
         ""},
        {"a later option replaces both mode and offset",
         {a},
         {"-a", "10", "a.ulk", "-A", "20", "a.ulk"},
         "-A 4179 \n4189 \n",
         ""},
        {"result below zero keeps its sign", {a}, {"-A", "-5000", "a.ulk"}, "-831 \n", ""},
        {"offset above the range is held at 2147483647, the sum does not wrap",
         {t},
         {"-A", "99999999999", "top.ulk"},
         "2147549255 \n",
         ""},
        {"offset 2147483647 glued", {t}, {"-a2147483647", "top.ulk"}, "-A 2147549255 \n", ""},
        {"offset below the range is held at -2147483648",
         {a},
         {"-A-99999999999", "a.ulk"},
         "-2147479479 \n",
         ""},
        {"-P with -A: no -bt, the address at the end",
         {a},
         {"-P", "-A", "5", "a.ulk"},
         "-bd 8192 -bb 12288 -bz 16 4174 \n",
         ""},
        {"-P: sums past 16 bits stay whole",
         {{"w.ulk", ulk([](ulk_file& f) {
               f.text_base = 0xFFFF;
               f.text_len = 0xFFFF;
               f.bss_base = 0xFFFF;
               f.bss_len = 2;
           })}},
         {"-P", "w.ulk"},
         "-bt 131070 -bd 8192 -bb 65537 -bz 16 \n",
         ""},
        {"-a with -P given later",
         {a},
         {"-a0", "-P", "a.ulk"},
         "-bd 8192 -bb 12288 -bz 16 -A 4169 \n",
         ""},
    });
}

TEST(SkavoCli, ReportLines) {
    auto one = [](const char* what, const std::function<void(ulk_file&)>& change, std::string out) {
        return cli_case{what, {{"f", ulk(change)}}, {"f"}, std::move(out), ""};
    };
    const std::string segments_default = " text segment @ $1000 - $1000 [$0000 bytes]\n"
                                         " data segment @ $2000 - $2000 [$0000 bytes]\n"
                                         " bss  segment @ $3000 - $3000 [$0000 bytes]\n"
                                         " zero segment @ $0010 - $0010 [$0000 bytes]\n";
    const std::string no_stack = " stack size $0000 bytes (i.e. unknown)\n";
    auto mode_case = [&](const char* what, std::uint16_t mode, const char* kind,
                         const char* mode_line) {
        return one(
            what, [mode](ulk_file& f) { f.mode = mode; },
            std::string("f: ulk version 0 ") + kind + " file\n" + mode_line + segments_default +
                no_stack);
    };
    check_cases({
        mode_case("mode 0", 0x0000, "executable",
                  " mode: 0000 =[executable][16bit][byte relocation][CPU 6502][align 1]\n"),
        mode_case("alignment 2", 0x1001, "object",
                  " mode: 1001 =[object][16bit][byte relocation][CPU 6502][align 2]\n"),
        mode_case("alignment 4", 0x1002, "object",
                  " mode: 1002 =[object][16bit][byte relocation][CPU 6502][align 4]\n"),
        mode_case("alignment 256", 0x0003, "executable",
                  " mode: 0003 =[executable][16bit][byte relocation][CPU 6502][align 256]\n"),
        mode_case("page-wise relocation is reported", 0x4000, "executable",
                  " mode: 4000 =[executable][16bit][page relocation][CPU 6502][align 1]\n"),
        mode_case("65816", 0x9000, "object",
                  " mode: 9000 =[object][16bit][byte relocation][CPU 65816][align 1]\n"),
        mode_case("uninterpreted bits only in the hex value", 0x0FFC, "executable",
                  " mode: 0ffc =[executable][16bit][byte relocation][CPU 6502][align 1]\n"),
        mode_case("every bit but 13", 0xDFFF, "object",
                  " mode: dfff =[object][16bit][page relocation][CPU 65816][align 256]\n"),
        one(
            "version 255", [](ulk_file& f) { f.version = 255; },
            "f: ulk version 255 object file\n"
            " mode: 1000 =[object][16bit][byte relocation][CPU 6502][align 1]\n" +
                segments_default + no_stack),
        one(
            "end addresses do not wrap; stack size given",
            [](ulk_file& f) {
                f.text_len = 0x0234;
                f.data_base = 0xF000;
                f.data_len = 0x1000;
                f.bss_base = 0xFFFF;
                f.bss_len = 2;
                f.zero_base = 0xFFFF;
                f.zero_len = 0xFFFF;
                f.stack_size = 0x0100;
            },
            "f: ulk version 0 object file\n"
            " mode: 1000 =[object][16bit][byte relocation][CPU 6502][align 1]\n"
            " text segment @ $1000 - $1234 [$0234 bytes]\n"
            " data segment @ $f000 - $10000 [$1000 bytes]\n"
            " bss  segment @ $ffff - $10001 [$0002 bytes]\n"
            " zero segment @ $ffff - $1fffe [$ffff bytes]\n"
            " stack size $0100 bytes \n"),
    });
}

TEST(SkavoCli, FilesThatAreRefused) {
    const bytes good = ulk();
    bytes size32 = good;
    size32[7] |= 0x20; // bit 13 of the mode word
    const std::string size32_lines =
        "f: ulk version 0 object file\n"
        " mode: 3000 =[object][32bit][byte relocation][CPU 6502][align 1]\n";
    const std::string c64_hint = "f: C64 BASIC executable (start address $0801)?\n";
    const std::string not_ulk = "skavo: f: not an ulk file!\n";
    auto file = [](bytes b) { return std::vector<fixture>{{"f", std::move(b)}}; };
    check_cases({
        {"empty file", file({}), {"f"}, "", not_ulk},
        {"7 bytes with the magic", file(first(good, 7)), {"f"}, "", not_ulk},
        {"7 bytes with the magic, parameter mode", file(first(good, 7)), {"-P", "f"}, "", not_ulk},
        {"no magic", file(testsupport::as_bytes("hello, world\n")), {"f"}, "", not_ulk},
        {"C64 BASIC, four bytes", file({0x01, 0x08, 0x00, 0x08}), {"f"}, c64_hint, not_ulk},
        {"C64 BASIC, parameter mode",
         file({0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00}),
         {"-A0", "f"},
         c64_hint,
         not_ulk},
        {"PET BASIC",
         file({0x01, 0x04, 0x10, 0x04, 0x0A, 0x00}),
         {"f"},
         "f: CBM PET BASIC executable (start address $0401)?\n",
         not_ulk},
        {"byte 3 differs: no hint", file({0x01, 0x08, 0x0B, 0x09, 0x0A}), {"f"}, "", not_ulk},
        {"three bytes after a C64 file: no hint",
         {{"c64", {0x01, 0x08, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00}}, {"f", {0x01, 0x08, 0x08}}},
         {"c64", "f"},
         "c64: C64 BASIC executable (start address $0801)?\n",
         "skavo: c64: not an ulk file!\n" + not_ulk},
        {"8 bytes with the magic: version and mode lines, then truncated",
         file(first(good, 8)),
         {"f"},
         "f: ulk version 0 object file\n"
         " mode: 1000 =[object][16bit][byte relocation][CPU 6502][align 1]\n",
         "skavo: f: truncated file\n"},
        {"25 bytes, parameter mode: only the error line",
         file(first(good, 25)),
         {"-P", "f"},
         "",
         "skavo: f: truncated file\n"},
        {"32-bit sizes: version and mode lines, then the message",
         file(size32),
         {"f"},
         size32_lines,
         "skavo: f: 32 bit size not supported\n"},
        {"32-bit sizes checked before the length: 8 bytes",
         file(first(size32, 8)),
         {"f"},
         size32_lines,
         "skavo: f: 32 bit size not supported\n"},
        {"32-bit sizes, parameter mode",
         file(size32),
         {"-P", "-a0", "f"},
         "",
         "skavo: f: 32 bit size not supported\n"},
        {"missing file, the walk goes on",
         {{"a.ulk", good}},
         {"nothere", "a.ulk"},
         default_report("a.ulk"),
         "skavo: nothere: No such file or directory\n"},
        {"missing folder",
         {},
         {"-a0", "no/such.ulk"},
         "",
         "skavo: no/such.ulk: No such file or directory\n"},
        {"a file as a folder",
         {{"a.ulk", good}},
         {"a.ulk/x"},
         "",
         testsupport::on_windows ? "skavo: a.ulk/x: No such file or directory\n"
                                 : "skavo: a.ulk/x: Not a directory\n"},
    });
}

TEST(SkavoCli, DirectoryNamedAsFile) {
    testsupport::scratch_dir d;
    std::filesystem::create_directory(d / "sub");
    d.write("a.ulk", ulk());
    const struct {
        const char* option;
        std::string out;
    } rows[] = {
        {"-v", "skavo: Version 0.2\n" + default_report("a.ulk")},
        {"-P", "-bt 4096 -bd 8192 -bb 12288 -bz 16 \n"},
        {"-A0", "4102 \n"},
    };
    for (const auto& row : rows) {
        const auto r = run_in(d, {row.option, "sub", "a.ulk"});
        EXPECT_EQ(r.status, 0) << row.option;
        // Windows refuses to open a directory for reading; POSIX opens it and the read fails.
        EXPECT_EQ(r.err, testsupport::on_windows ? "skavo: sub: Permission denied\n"
                                                 : "skavo: sub: not an ulk file!\n")
            << row.option;
        EXPECT_EQ(r.out, row.out) << row.option;
    }
}

// The header size comes from the option walk: it moves the next-file address.
TEST(SkavoCli, OptionListsMoveTheNextFileAddress) {
    bytes long_list{0xFF};
    long_list.resize(255, 0x00); // a 255-byte option whose body is zero bytes
    long_list.insert(long_list.end(), {0x02, 0x41, 0x00});
    struct row {
        const char* what;
        bytes file;
        std::string out;
    } rows[] = {
        // 4096 - header size + file size
        {"26 bytes, no list: header size 27", first(ulk(), 26), "4095 \n"},
        {"list 03 41 42 00: header size 30", with_option_list({0x03, 'A', 'B', 0x00}, {1, 2}),
         "4098 \n"},
        {"option of length 1: header size 28", with_option_list({0x01, 0x00}), "4096 \n"},
        {"length 255 skips zero bytes whole: header size 284", with_option_list(long_list, {9}),
         "4097 \n"},
        {"cut off inside a body: counted whole", with_option_list({0x05, 0x41}), "4092 \n"},
        {"cut off before the end byte", with_option_list({0x02, 0x41}), "4095 \n"},
    };
    for (const auto& r : rows) {
        testsupport::scratch_dir d;
        d.write("f", r.file);
        const auto res = run_in(d, {"-A0", "f"});
        EXPECT_EQ(res.out, r.out) << r.what;
        EXPECT_EQ(res.err, "") << r.what;
        // The report itself is the same whatever the option list holds.
        const auto rep = run_in(d, {"f"});
        EXPECT_EQ(rep.out, default_report("f")) << r.what;
        EXPECT_EQ(rep.err, "") << r.what;
    }
}

// A sparse file far beyond 4 GiB: the size and the sum are 64-bit.
TEST(SkavoCli, HugeFileSize) {
    testsupport::scratch_dir d;
    const std::string path = d.write("big", ulk());
    std::error_code ec;
    std::filesystem::resize_file(path, 5'000'000'000ULL, ec);
    if (ec)
        GTEST_SKIP() << "cannot make a sparse file of 5 GB here: " << ec.message();
    const auto r = run_in(d, {"-A", "2147483647", "big", "-P", "-a0", "big"});
    EXPECT_EQ(r.out, "7147487716 \n-bd 8192 -bb 12288 -bz 16 -A 5000004069 \n");
    EXPECT_EQ(r.err, "");
}

} // namespace
