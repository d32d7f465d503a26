#include "cli.hpp"
#include "lekta_basic.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::basic_program;
using testsupport::run;
using testsupport::scratch_dir;

const testsupport::bytes eleven_prg{0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x99,
                                    0x20, 0x41, 0xAA, 0x31, 0x00, 0x00, 0x00};

// Runs in dir; standard output is captured, or goes to the file stdout_path.
testsupport::run_options in(const scratch_dir& dir, const std::string& stdout_path = "") {
    testsupport::run_options o;
    o.cwd = dir.path();
    o.stdout_path = stdout_path;
    return o;
}

TEST(Cli, Cases) {
    const scratch_dir dir;
    dir.write("ten.prg", eleven_prg);
    dir.write("-x", eleven_prg);
    std::filesystem::create_directory(dir / "folder");
    const struct row {
        std::vector<std::string> args;
        std::string out;
    } rows[] = {
        {{}, "usage: morvel file\n"},
        {{"ten.prg"}, "10 print A+1\n"},
        {{"ten.prg", "nosuch", "-h"}, "10 print A+1\n"},
        {{"nosuch.prg"}, "File nosuch.prg not found!\n"},
        {{"nosuch.prg", "ten.prg"}, "File nosuch.prg not found!\n"},
        {{""}, "File  not found!\n"},
        {{"-h"}, "File -h not found!\n"},
        {{"%s%d"}, "File %s%d not found!\n"},
        {{"-x"}, "10 print A+1\n"},
        {{"nodir/ten.prg"}, "File nodir/ten.prg not found!\n"},
        // A directory opens but cannot be read: its end comes at once. Windows does not open it.
        {{"folder"}, testsupport::on_windows ? "File folder not found!\n" : ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.args.empty() ? "(none)" : r.args[0]);
        const auto res = run(LEKTA_PATH, r.args, in(dir));
        EXPECT_EQ(res.out, r.out);
        EXPECT_EQ(res.err, "");
        EXPECT_EQ(res.status, 0);
    }
}

TEST(Cli, LargeProgramListedWhole) {
    const scratch_dir dir;
    std::mt19937 rng(11);
    const auto prog = basic_program(testsupport::random_lines(rng, 40000, 200));
    dir.write("big.prg", prog);
    const auto res = run(LEKTA_PATH, {"big.prg"}, in(dir, (dir / "out").string()));
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(res.err, "");
    EXPECT_TRUE(testsupport::console_text(testsupport::as_string(
                    testsupport::read_file(dir / "out"))) == testsupport::lekta_reference(prog));
}

} // namespace
