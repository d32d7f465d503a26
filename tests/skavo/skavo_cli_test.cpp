// What the command-line cases of tests/cases/skavo cannot show: a file size past 4 GiB, a file
// without a size, a limit on open files, and a standard output that cannot be written.
#include "cli.hpp"
#include "common/report.hpp"
#include "need.hpp"
#include "skavo/cli.hpp"
#include "ulk_builder.hpp"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::bytes;
using testsupport::ulk_file;

testsupport::run_result run_in(const testsupport::scratch_dir& d,
                               const std::vector<std::string>& args,
                               testsupport::run_options opts = {}) {
    opts.cwd = d.path();
    return testsupport::run(SKAVO_PATH, args, opts);
}

bytes ulk(const std::function<void(ulk_file&)>& change = {}) {
    ulk_file f;
    if (change)
        change(f);
    return f.bytes();
}

// The builder's default file is 33 bytes in all (header 27, then the empty undefined list,
// tables and globals list), with text at $1000: its next-file address with offset 0 is
// 4096 - 27 + 33 = 4102.

// A sparse file far beyond 4 GiB: the size and the sum are 64-bit.
TEST(SkavoCli, HugeFileSize) {
    testsupport::scratch_dir d;
    const std::string path = d.write("big", ulk());
    std::error_code ec;
    std::filesystem::resize_file(path, 5'000'000'000ULL, ec);
    if (ec)
        ULK_SKIP_OR_FAIL("cannot make a sparse file of 5 GB here: " << ec.message());
    const auto r = run_in(d, {"-A", "2147483647", "big", "-P", "-a0", "big"});
    EXPECT_EQ(r.out, "7147487716 \n-bd 8192 -bb 12288 -bz 16 -A 5000004069 \n");
    EXPECT_EQ(r.err, "");
}

// Writes data to a named pipe once a reader has opened it; killed if no reader comes.
class fifo_writer {
  public:
    fifo_writer(const std::filesystem::path& p, const bytes& data) {
        if (mkfifo(p.c_str(), 0600) != 0)
            return;
        pid_ = fork();
        if (pid_ != 0)
            return;
        const int fd = open(p.c_str(), O_WRONLY);
        if (fd < 0)
            _exit(1);
        const ssize_t n = write(fd, data.data(), data.size());
        close(fd);
        _exit(n == static_cast<ssize_t>(data.size()) ? 0 : 1);
    }
    ~fifo_writer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ok() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
};

// A named pipe has no size to look up: the next-file address cannot be given, the -b
// parameters can.
TEST(SkavoCli, SizeCannotBeLookedUp) {
    testsupport::scratch_dir d;
    d.write("a.ulk", ulk());
    {
        fifo_writer w(d / "pipe", ulk());
        ASSERT_TRUE(w.ok()) << "no named pipe with a writer here: mkfifo or fork failed";
        const auto r = run_in(d, {"-a0", "pipe", "a.ulk"});
        EXPECT_EQ(r.out, "-A 4102 \n");
        EXPECT_EQ(r.err, "skavo: pipe: Operation not supported\n");
        EXPECT_EQ(r.status, 0);
    }
    std::filesystem::remove(d / "pipe");
    {
        fifo_writer w(d / "pipe", ulk());
        ASSERT_TRUE(w.ok()) << "no named pipe with a writer here: mkfifo or fork failed";
        const auto r = run_in(d, {"-P", "pipe"});
        EXPECT_EQ(r.out, "-bt 4096 -bd 8192 -bb 12288 -bz 16 \n");
        EXPECT_EQ(r.err, "");
    }
}

// Each file is closed before the next word: far more files than may be open at once.
TEST(SkavoCli, MoreFilesThanDescriptors) {
    testsupport::scratch_dir d;
    std::vector<std::string> args{"-P"};
    std::string want;
    for (int i = 0; i < 64; ++i) {
        const std::string name = "f" + std::to_string(i);
        d.write(name, ulk([i](ulk_file& f) { f.data_base = static_cast<std::uint16_t>(i); }));
        args.push_back(name);
        want += "-bt 4096 -bd " + std::to_string(i) + " -bb 12288 -bz 16 \n";
    }
    const std::vector<std::string> names(args.begin() + 1, args.end());
    args.push_back("-A0");
    args.insert(args.end(), names.begin(), names.end());
    for (int i = 0; i < 64; ++i)
        want += "-bd " + std::to_string(i) + " -bb 12288 -bz 16 4102 \n";
    testsupport::run_options opts;
    opts.max_open_files = 16;
    const auto r = run_in(d, args, opts);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// A report that cannot be written is not a success.
TEST(SkavoCli, OutputThatCannotBeWritten) {
    testsupport::scratch_dir d;
    std::vector<std::string> many;
    for (int i = 0; i < 200; ++i)
        many.push_back("a.ulk");
    d.write("a.ulk", ulk());
    for (const auto& args : {std::vector<std::string>{"-v"}, std::vector<std::string>{}, many}) {
        testsupport::run_options opts;
        opts.stdout_path = "/dev/full";
        const auto r = run_in(d, args, opts);
        EXPECT_EQ(r.status, ulk::exit_failure) << args.size();
        EXPECT_EQ(r.err, "skavo: standard output: No space left on device\n") << args.size();
    }
}

} // namespace
