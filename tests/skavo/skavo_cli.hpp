// What the command-line tests of skavo share: running it in a scratch directory, a table of
// cases, and the files and lines they use.
#pragma once

#include "cli.hpp"
#include "ulk_builder.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace skavo_cli {

using testsupport::bytes;
using testsupport::ulk_file;

struct fixture {
    std::string name;
    bytes data;
};

struct cli_case {
    const char* what;
    std::vector<fixture> files;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status = 0;
};

inline testsupport::run_result run_in(const testsupport::scratch_dir& d,
                                      const std::vector<std::string>& args,
                                      testsupport::run_options opts = {}) {
    opts.cwd = d.path();
    return testsupport::run(SKAVO_PATH, args, opts);
}

inline void check_cases(const std::vector<cli_case>& cases) {
    for (const auto& c : cases) {
        testsupport::scratch_dir d;
        for (const auto& f : c.files)
            d.write(f.name, f.data);
        const auto r = run_in(d, c.args);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
    }
}

inline bytes ulk(const std::function<void(ulk_file&)>& change = {}) {
    ulk_file f;
    if (change)
        change(f);
    return f.bytes();
}

// A header whose option list is given raw, end byte included or cut off.
inline bytes with_option_list(const bytes& list, const bytes& after = {}) {
    bytes b = ulk_file{}.header_bytes();
    b.pop_back();
    b.insert(b.end(), list.begin(), list.end());
    b.insert(b.end(), after.begin(), after.end());
    return b;
}

inline bytes first(const bytes& b, std::size_t n) {
    return bytes(b.begin(), b.begin() + n);
}

// The report on the builder's default file: object, text at $1000, data at $2000, bss at
// $3000, zero page at $0010, all empty, no stack size. The file is 33 bytes in all (header
// 27, then the empty undefined list, tables and globals list), so its next-file address with
// offset 0 is 4096 - 27 + 33 = 4102.
inline std::string default_report(const std::string& name) {
    return name + ": ulk version 0 object file\n"
                  " mode: 1000 =[object][16bit][byte relocation][CPU 6502][align 1]\n"
                  " text segment @ $1000 - $1000 [$0000 bytes]\n"
                  " data segment @ $2000 - $2000 [$0000 bytes]\n"
                  " bss  segment @ $3000 - $3000 [$0000 bytes]\n"
                  " zero segment @ $0010 - $0010 [$0000 bytes]\n"
                  " stack size $0000 bytes (i.e. unknown)\n";
}

inline const std::string usage_text =
    "skavo: prints file information on 'ulk' files\n"
    "  skavo [options] [filenames...]\n"
    "options:\n"
    "  -v        = print version number\n"
    "  -h, -?    = print this help\n"
    "  -P        = print the segment end addresses according to brol command line\n"
    "              parameters '-b?'\n"
    "  -a offset = print brol 'romable' parameter for another file behind this one\n"
    "              in the same ROM. Add offset to start address.\n"
    "  -A offset = same as '-a', but only print the start address of the next\n"
    "              file in the ROM.\n";

} // namespace skavo_cli
