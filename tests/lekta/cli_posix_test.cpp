// The lekta cases that need /dev/full.
#include "cli.hpp"
#include "lekta_basic.hpp"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::basic_program;
using testsupport::run;
using testsupport::scratch_dir;

// Runs in dir with standard output going to the file stdout_path.
testsupport::run_options in(const scratch_dir& dir, const std::string& stdout_path) {
    testsupport::run_options o;
    o.cwd = dir.path();
    o.stdout_path = stdout_path;
    return o;
}

TEST(Cli, LostMessagesAreAFailureToo) {
    const scratch_dir dir;
    const std::string full = "lekta: standard output: " + std::string(std::strerror(ENOSPC)) + "\n";
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"missing"}}) {
        const auto res = run(LEKTA_PATH, args, in(dir, "/dev/full"));
        EXPECT_EQ(res.status, 1);
        EXPECT_EQ(res.err, full);
    }
}

TEST(Cli, ListingLostOnAFullDeviceIsAFailure) {
    const scratch_dir dir;
    std::mt19937 rng(13);
    dir.write("big.prg", basic_program(testsupport::random_lines(rng, 20000, 100)));
    const auto res = run(LEKTA_PATH, {"big.prg"}, in(dir, "/dev/full"));
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.err, "lekta: standard output: " + std::string(std::strerror(ENOSPC)) + "\n");
}

} // namespace
