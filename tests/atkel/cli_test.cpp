// What the command-line cases cannot show: listings longer than a block.
#include "atkel/tokenise.hpp"

#include "basic_text.hpp"
#include "cli.hpp"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using testsupport::run;
using testsupport::scratch_dir;

testsupport::run_options in(const scratch_dir& dir) {
    testsupport::run_options o;
    o.cwd = dir.path();
    return o;
}

// Lines, CR LF pairs and keywords split between the blocks the input is read in.
TEST(Cli, ListingLongerThanABlock) {
    const scratch_dir dir;
    std::mt19937 rng(3);
    std::string text;
    while (text.size() < 300 * 1024)
        text += "\r\n  \t\n";
    // The lines are spread among blank ones so that the program stays below 64 KiB.
    for (int i = 0; i < 40; ++i) {
        text += testsupport::random_typed_program(rng, 200, true) + "\n";
        for (int k = 0; k < 1000 + i; ++k)
            text += " \r\n";
    }
    dir.write("big.bas", testsupport::as_bytes(text));
    const auto want = atkel::tokenise_text(testsupport::as_bytes(text));
    const auto res = run(ATKEL_PATH, {"big.bas"}, in(dir));
    EXPECT_EQ(res.status, want.ok ? 0 : 1);
    ASSERT_TRUE(want.ok);
    EXPECT_EQ(testsupport::read_file(dir / "big.prg"), want.program);
}

} // namespace
