// The reporter: where each kind of line goes, the order of the two streams in one log, and
// what becomes of a failed write to standard output.
#include "common/host.hpp"
#include "common/report.hpp"

#include "cli.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

std::string contents(std::FILE* f) {
    std::string text;
    std::fflush(f);
    std::rewind(f);
    for (int ch; (ch = std::fgetc(f)) != EOF;)
        text.push_back(static_cast<char>(ch));
    return text;
}

// Both streams append to one file, as a log that takes both does; standard output is fully
// buffered, so only the flush before each error line keeps the order.
TEST(Reporter, OneLogKeepsTheOrderOfBothStreams) {
    testsupport::scratch_dir dir;
    const std::string log = (dir / "log").string();
    std::FILE* out = std::fopen(log.c_str(), "ab");
    ASSERT_NE(out, nullptr) << "fopen " << log << ": " << std::strerror(errno);
    std::FILE* err = std::fopen(log.c_str(), "ab");
    ASSERT_NE(err, nullptr) << "fopen " << log << ": " << std::strerror(errno);
    std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
    std::setvbuf(err, nullptr, _IONBF, 0);
    ulk::reporter rep("prog: ", out, err);
    rep.print("%s -> %d\n", "one", 1);
    rep.warn_about("f", "bad\n");
    rep.write(std::string_view("two\n"));
    rep.warn("%d options\n", 2);
    rep.note("Plain %s\n", "line");
    rep.print("three '%c'\n", '\0');
    EXPECT_EQ(rep.finish(ulk::exit_ok), ulk::exit_ok);
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(testsupport::as_string(testsupport::read_file(log)),
              "one -> 1\nprog: f: bad\ntwo\nprog: 2 options\nPlain line\nthree '\0'\n"s);
}

TEST(Reporter, LongLinesArriveWhole) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr) << "std::tmpfile: " << std::strerror(errno);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr) << "std::tmpfile: " << std::strerror(errno);
    ulk::reporter rep("p: ", out, err);
    const std::string name(100000, 'n');
    rep.warn_about(name.c_str(), "not an ulk file!\n");
    EXPECT_EQ(contents(err), "p: " + name + ": not an ulk file!\n");
    EXPECT_EQ(contents(out), "");
    std::fclose(out);
    std::fclose(err);
}

// The status passes through when every write reached standard output.
TEST(Reporter, FinishKeepsTheStatusOfAGoodRun) {
    for (const int status : {ulk::exit_ok, ulk::exit_failure}) {
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr) << "std::tmpfile: " << std::strerror(errno);
        std::FILE* err = std::tmpfile();
        ASSERT_NE(err, nullptr) << "std::tmpfile: " << std::strerror(errno);
        ulk::reporter rep("p: ", out, err);
        rep.print("%d\n", status);
        EXPECT_EQ(rep.finish(status), status);
        EXPECT_EQ(rep.output_error(), 0);
        EXPECT_EQ(contents(out), std::to_string(status) + "\n");
        EXPECT_EQ(contents(err), "");
        std::fclose(out);
        std::fclose(err);
    }
}

// Unbuffered, each write fails at its own call; buffered, at the flush. Either way the first
// error number is the one reported, under the program's own words for the loss.
TEST(Reporter, LostOutputIsReportedOnceAtTheEnd) {
    if (ulk::windows_build)
        GTEST_SKIP() << "/dev/full, a device that is always full, is POSIX's";
    const std::string no_space = std::strerror(ENOSPC);
    struct row {
        int buffering;
        const char* prefix;
        const char* lead; // nullptr: the default
        std::string want;
    } rows[] = {
        {_IONBF, "p: ", nullptr, "p: standard output: " + no_space + "\n"},
        {_IOFBF, "p: ", nullptr, "p: standard output: " + no_space + "\n"},
        {_IOFBF, "", "Couldn't write file 'standard output': ",
         "Couldn't write file 'standard output': " + no_space + "\n"},
    };
    for (const auto& r : rows) {
        std::FILE* out = std::fopen("/dev/full", "w");
        ASSERT_NE(out, nullptr) << "fopen /dev/full: " << std::strerror(errno);
        std::FILE* err = std::tmpfile();
        ASSERT_NE(err, nullptr) << "std::tmpfile: " << std::strerror(errno);
        std::setvbuf(out, nullptr, r.buffering, r.buffering == _IONBF ? 0 : 4096);
        ulk::reporter rep(r.prefix, out, err);
        rep.write(std::string_view("lost\n"));
        if (r.buffering == _IONBF) {
            EXPECT_EQ(rep.output_error(), ENOSPC);
        }
        rep.print("%s\n", "lost too");
        rep.flush();
        rep.output_failed(EPIPE); // a later failure does not replace the first
        const int status = r.lead ? rep.finish(ulk::exit_ok, r.lead) : rep.finish(ulk::exit_ok);
        EXPECT_EQ(status, ulk::exit_failure) << r.want;
        EXPECT_EQ(rep.output_error(), ENOSPC) << r.want;
        EXPECT_EQ(contents(err), r.want);
        std::fclose(out);
        std::fclose(err);
    }
}

} // namespace
