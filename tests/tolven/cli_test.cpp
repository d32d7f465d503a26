// What the command-line cases of tests/cases/tolven cannot show: full devices and file systems,
// limits on open files and memory, and permission bits. Each runs the built tolven on small
// files made by the test builder.
#include "cli.hpp"
#include "need.hpp"
#include "ulk_builder.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testsupport::bytes;
using testsupport::reloc_table;
using strings = std::vector<std::string>;

const std::string tolven = TOLVEN_PATH;

const std::string usage =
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

std::string read_line(const std::string& in, const std::string& out = "a.ulk") {
    return "tolven: read file " + in + " -> " + out + "\n";
}

std::uint8_t lo(unsigned v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}
std::uint8_t hi(unsigned v) {
    return static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// A small program as it looks when its segments lie at the given bases: every relocated field
// is computed here from the bases, not by the relocator, so a file built for other bases is
// the exact expected result of relocating this one.
testsupport::ulk_file program(unsigned tb, unsigned db, unsigned bb, unsigned zb) {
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

bytes sound() {
    return program(0x1000, 0x2000, 0x3000, 0x0010).bytes();
}

struct expect {
    std::string out, err;
    int status = 0;
};

void check(const testsupport::run_result& got, const expect& want, const std::string& what) {
    EXPECT_EQ(got.out, want.out) << what;
    EXPECT_EQ(got.err, want.err) << what;
    EXPECT_EQ(got.status, want.status) << what;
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
    // Names in the directory, to show that no temporary file is left behind.
    std::vector<std::string> listing() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Tolven, WriteFailuresAreReported) {
    dir.write("f", sound());
    const std::string full = "tolven: write '/dev/full': No space left on device\n";
    check(run({"-o", "/dev/full", "f", "-o", "good", "f"}),
          {read_line("f", "/dev/full") + read_line("f", "good"), full, 1}, "/dev/full");
    EXPECT_EQ(file("good"), sound());
    // -h ends the run, but the failure before it still counts.
    check(run({"-o", "/dev/full", "f", "-h"}), {read_line("f", "/dev/full") + usage, full, 1},
          "/dev/full then -h");
    EXPECT_EQ(listing(), (std::vector<std::string>{"f", "good"}));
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
    if (r.status == 127 || r.status == 126 || testsupport::no_private_tmpfs(r.status, r.err))
        ULK_SKIP_OR_FAIL("no private tmpfs here: " << r.err);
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
            ULK_SKIP_OR_FAIL("no sparse file of 8 TiB here");
        fs::remove(dir / "a.ulk");
        check(run_small(dir.path(), {"f", "huge", "f"}), r.want, r.what);
        EXPECT_EQ(file("a.ulk"), program(0x1000, 0x2000, 0x3000, 0x10).bytes()) << r.what;
    }
}

// A read that fails, whether on the first bytes or on the rest: the message with the system's
// text, nothing written for that file, the next file handled, and status 1 at the end.
TEST_F(Tolven, ReadErrorsFailTheRun) {
    if (!fs::exists("/usr/bin/strace"))
        ULK_SKIP_OR_FAIL("no strace here to make a read fail");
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
