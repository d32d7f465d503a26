// What one command-line case of tests/cases/dunnik cannot show: runs that build on each other.
#include "cli.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

testsupport::run_options at(const std::filesystem::path& cwd) {
    testsupport::run_options o;
    o.cwd = cwd;
    return o;
}

TEST(Add, CreateThenAddEqualsOneCreate) {
    testsupport::scratch_dir dir;
    dir.write("A", testsupport::as_bytes("hello"));
    dir.write("B", testsupport::as_bytes(std::string(300, '\0') + "\xF7\xF7zz"));
    ASSERT_EQ(testsupport::run(DUNNIK_PATH, {"c", "one.arc", "A", "B"}, at(dir.path())).status, 0);
    ASSERT_EQ(testsupport::run(DUNNIK_PATH, {"c", "two.arc", "A"}, at(dir.path())).status, 0);
    ASSERT_EQ(testsupport::run(DUNNIK_PATH, {"a", "two.arc", "B"}, at(dir.path())).status, 0);
    EXPECT_EQ(testsupport::read_file(dir / "one.arc"), testsupport::read_file(dir / "two.arc"));
}

} // namespace
