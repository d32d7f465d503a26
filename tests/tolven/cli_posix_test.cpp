// The tolven cases that need what only POSIX systems have: /dev/full, symbolic links,
// permission bits, a limit on open files, a private tmpfs, a limit on the address space,
// strace.
#include "tolven_cli.hpp"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace tolven_cli;

TEST_F(Tolven, WriteFailuresAreReported) {
    dir.write("f", sound());
    const std::string full = "tolven: write '/dev/full': No space left on device\n";
    check(run({"-o", "/dev/full", "f", "-o", "good", "f"}),
          {read_line("f", "/dev/full") + read_line("f", "good"), full, 1}, "/dev/full");
    EXPECT_EQ(file("good"), sound());
    // -h ends the run, but the failure before it still counts.
    check(run({"-o", "/dev/full", "f", "-h"}), {read_line("f", "/dev/full") + usage, full, 1},
          "/dev/full then -h");
    check(run({"-o", "/dev/null", "f"}), {read_line("f", "/dev/null"), ""}, "/dev/null");

    // An output file that cannot be opened or created: the message, and status 0.
    fs::create_directory(dir / "sub");
    check(run({"-o", "sub", "f"}), {read_line("f", "sub"), "tolven: write 'sub': Is a directory\n"},
          "directory");
    check(
        run({"-o", "missing/out", "f"}),
        {read_line("f", "missing/out"), "tolven: write 'missing/out': No such file or directory\n"},
        "missing directory");
    check(run({"-o", "", "f"}),
          {read_line("f", ""), "tolven: write '': No such file or directory\n"}, "empty name");
    fs::create_symlink("loop", dir / "loop");
    check(run({"-o", "loop", "f"}),
          {read_line("f", "loop"), "tolven: write 'loop': Too many levels of symbolic links\n"},
          "link to itself");
    EXPECT_EQ(listing(), (std::vector<std::string>{"f", "good", "loop", "sub"}));
}

TEST_F(Tolven, LostProgressLinesAreAFailure) {
    dir.write("f", sound());
    testsupport::run_options o;
    o.cwd = dir.path();
    o.stdout_path = "/dev/full";
    const auto r = testsupport::run(tolven, {"-o", "out", "f"}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tolven: standard output: No space left on device\n");
    EXPECT_EQ(file("out"), sound());
    // A failure line flushes standard output first; the failure it meets is the one reported.
    const auto m = testsupport::run(tolven, {"missing", "-o", "out2", "f"}, o);
    EXPECT_EQ(m.status, 1);
    EXPECT_EQ(m.err, "tolven: read 'missing': No such file or directory\n"
                     "tolven: standard output: No space left on device\n");
}

TEST_F(Tolven, OutputThroughSymbolicLinks) {
    dir.write("f", sound());
    fs::create_directory(dir / "real");
    dir.write("real/target", {9, 9});
    fs::create_symlink("real/target", dir / "link");
    fs::create_symlink("link", dir / "link2");
    check(run({"-bt", "0", "-o", "link2", "f"}), {read_line("f", "link2"), ""}, "link to link");
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_TRUE(fs::is_symlink(dir / "link2"));
    EXPECT_EQ(file("real/target"), program(0, 0x2000, 0x3000, 0x10).bytes());

    // A link to a file that does not exist yet: the file is created where the link points.
    fs::create_symlink("real/new", dir / "dangling");
    check(run({"-o", "dangling", "f"}), {read_line("f", "dangling"), ""}, "dangling link");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(file("real/new"), sound());
    std::vector<std::string> in_real;
    for (const auto& e : fs::directory_iterator(dir / "real"))
        in_real.push_back(e.path().filename().string());
    std::sort(in_real.begin(), in_real.end());
    EXPECT_EQ(in_real, (std::vector<std::string>{"new", "target"}));
}

TEST_F(Tolven, PermissionBitsAreKept) {
    dir.write("f", sound());
    dir.write("out", {1});
    fs::permissions(dir / "out", fs::perms(0751), fs::perm_options::replace);
    check(run({"-bt", "0", "-o", "out", "f"}), {read_line("f", "out"), ""}, "mode 0751");
    EXPECT_EQ(fs::status(dir / "out").permissions(), fs::perms(0751));
    EXPECT_EQ(file("out"), program(0, 0x2000, 0x3000, 0x10).bytes());
}

// Every file is closed before the next: more file names than the limit of open files.
TEST_F(Tolven, MoreFilesThanOpenFileLimit) {
    dir.write("f", sound());
    strings args{"-bt", "0"};
    std::string want_out;
    for (int i = 0; i < 60; ++i) {
        args.push_back(i % 3 == 2 ? "nofile" : "f");
        want_out += read_line(args.back());
    }
    std::string want_err;
    for (int i = 0; i < 20; ++i)
        want_err += "tolven: read 'nofile': No such file or directory\n";
    check(run(args, 16), {want_out, want_err}, "60 names, 16 open files");
    EXPECT_EQ(file("a.ulk"), program(0, 0x2000, 0x3000, 0x10).bytes());
}

// A full file system: the write fails, the message and status 1 follow, and the input, which
// is also the output, keeps every byte.
TEST_F(Tolven, FullFileSystemLeavesTheFileAsItWas) {
    testsupport::ulk_file big = program(0x1000, 0x2000, 0x3000, 0x10);
    big.trailer.assign(40 * 1024, 0xA5);
    const bytes in = big.bytes();
    dir.write("in.ulk", in);
    fs::create_directory(dir / "mnt");
    const std::string d = dir.path().string();
    const std::string script = "mount -t tmpfs -o size=64k tmpfs " + d + "/mnt || exit 99\n" +
                               "cp " + d + "/in.ulk " + d + "/mnt/in || exit 98\n" +
                               "\"$0\" -bt 0 -o " + d + "/mnt/in " + d + "/mnt/in\n" +
                               "rc=$?\n"
                               "cp " +
                               d + "/mnt/in " + d + "/after\n" + "ls -A " + d + "/mnt > " + d +
                               "/listing\n" + "exit $rc\n";
    const auto r = testsupport::run("/usr/bin/unshare", {"-m", "sh", "-c", script, tolven});
    if (r.status == 99 || r.status == 127 || r.status == 126 ||
        r.err.find("unshare:") != std::string::npos)
        GTEST_SKIP() << "no private tmpfs here: " << r.err;
    const std::string name = d + "/mnt/in";
    check(r, {read_line(name, name), "tolven: write '" + name + "': No space left on device\n", 1},
          "full tmpfs");
    EXPECT_EQ(file("after"), in);
    EXPECT_EQ(testsupport::as_string(file("listing")), "in\n");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
constexpr bool address_sanitizer = __has_feature(address_sanitizer);
#else
constexpr bool address_sanitizer = false;
#endif

// Whether the tests must have every tool they need rather than skip.
bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// Adds options for the address sanitizer of the programs run while the object lives.
class asan_options {
  public:
    explicit asan_options(const std::string& more) {
        const char* now = std::getenv("ASAN_OPTIONS");
        had_ = now != nullptr;
        saved_ = had_ ? now : "";
        setenv("ASAN_OPTIONS", (saved_ + (saved_.empty() ? "" : ":") + more).c_str(), 1);
    }
    ~asan_options() {
        if (had_)
            setenv("ASAN_OPTIONS", saved_.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
    }
    asan_options(const asan_options&) = delete;
    asan_options& operator=(const asan_options&) = delete;

  private:
    bool had_ = false;
    std::string saved_;
};

// Runs tolven in dir with its address space held to 256 MiB, so that a buffer for a file of
// terabytes cannot be had whatever the kernel would grant. Under the address sanitizer, which
// needs a large address space of its own, its allocator refuses such a buffer instead and must
// return a null pointer; its own note about that is not the program's output.
testsupport::run_result run_small(const fs::path& dir, const strings& args) {
    testsupport::run_options o;
    o.cwd = dir;
    if (!address_sanitizer) {
        strings sh_args{"-c", "ulimit -v 262144 && exec \"$0\" \"$@\"", tolven};
        sh_args.insert(sh_args.end(), args.begin(), args.end());
        return testsupport::run("/bin/sh", sh_args, o);
    }
    const asan_options null_on_failure("allocator_may_return_null=1");
    auto r = testsupport::run(tolven, args, o);
    const auto note = r.err.find("==WARNING: AddressSanitizer failed to allocate");
    if (note != std::string::npos && r.err.rfind("==", 0) == 0)
        r.err.erase(0, r.err.find('\n', note) + 1);
    return r;
}

// A file of 8 TiB that holds only first (a sparse file: no disk space is used).
bool write_huge(const fs::path& p, const bytes& first) {
    testsupport::write_file(p, first);
    std::error_code ec;
    fs::resize_file(p, std::uintmax_t{1} << 43, ec);
    return !ec;
}

// The first bytes decide, before any buffer is allocated: a huge file that they refuse gets its
// progress line and refusal as any other, and the run goes on. One that they let pass gets
// "Oops, no more memory!" before its progress line, and the run ends with status 1.
TEST_F(Tolven, FirstBytesDecideBeforeTheBuffer) {
    dir.write("f", sound());
    testsupport::ulk_file m = program(0x1000, 0x2000, 0x3000, 0x10);
    const bytes ulk_head = m.header_bytes();
    m.mode = 0x2000;
    const bytes size32_head = m.header_bytes();
    m.mode = 0x5000;
    const bytes pagewise_head = m.header_bytes();
    const std::string refused_out = read_line("f") + read_line("huge");
    struct row {
        const char* what;
        bytes first;
        expect want;
    } rows[] = {
        {"text", {'x'}, {refused_out + read_line("f"), "tolven: huge: not an ulk file!\n"}},
        {"C64 program",
         {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00},
         {refused_out + "huge: C64 BASIC executable (start address $0801)?\n" + read_line("f"),
          "tolven: huge: not an ulk file!\n"}},
        {"32-bit sizes",
         size32_head,
         {refused_out + read_line("f"), "tolven: huge: 32 bit size not supported\n"}},
        {"page-wise",
         pagewise_head,
         {refused_out + read_line("f"), "tolven: huge: pagewise relocation not supported\n"}},
        {"object file", ulk_head, {read_line("f"), "Oops, no more memory!\n", 1}},
    };
    for (const auto& r : rows) {
        if (!write_huge(dir / "huge", r.first))
            GTEST_SKIP() << "no sparse file of 8 TiB here";
        fs::remove(dir / "a.ulk");
        check(run_small(dir.path(), {"f", "huge", "f"}), r.want, r.what);
        EXPECT_EQ(file("a.ulk"), program(0x1000, 0x2000, 0x3000, 0x10).bytes()) << r.what;
    }
}

// A read that fails, whether on the first bytes or on the rest: the message with the system's
// text, nothing written for that file, the next file handled, and status 1 at the end.
TEST_F(Tolven, ReadErrorsFailTheRun) {
    if (!fs::exists("/usr/bin/strace")) {
        if (in_ci())
            FAIL() << "strace is needed to make a read fail";
        GTEST_SKIP() << "no strace here";
    }
    dir.write("f", sound());
    dir.write("g", sound());
    const std::string f = (dir / "f").string();
    // The leak checker cannot work under a tracer.
    const asan_options no_leak_check("detect_leaks=0");
    for (const char* nth : {"1", "2"}) {
        fs::remove(dir / "out");
        fs::remove(dir / "a.ulk");
        testsupport::run_options o;
        o.cwd = dir.path();
        const std::string inject = std::string("read:error=EIO:when=") + nth;
        auto r =
            testsupport::run("/usr/bin/strace",
                             {"-f", "-qq", "-o", "/dev/null", "-P", f, "-e", "trace=read", "-e",
                              "inject=" + inject, tolven, "-bt", "0", "-o", "out", f, "g"},
                             o);
        check(r,
              {read_line(f, "out") + read_line("g", "out"),
               "tolven: read '" + f + "': Input/output error\n", 1},
              std::string("read ") + nth);
        EXPECT_EQ(file("out"), program(0, 0x2000, 0x3000, 0x10).bytes()) << nth;
        EXPECT_EQ(file("f"), sound()) << nth;
    }
}

} // namespace
