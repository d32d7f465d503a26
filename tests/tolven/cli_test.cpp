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
    if (r.status == 99 || r.status == 127 || r.status == 126 ||
        r.err.find("unshare:") != std::string::npos)
        ULK_SKIP_OR_FAIL("no private tmpfs here: " << r.err);
    const std::string name = d + "/mnt/in";
    check(r, {read_line(name, name), "tolven: write '" + name + "': No space left on device\n", 1},
          "full tmpfs");
    EXPECT_EQ(file("after"), in);
    EXPECT_EQ(testsupport::as_string(file("listing")), "in\n");
}

// A file too big for memory: the message without the program's name, and status 1 at once.
TEST_F(Tolven, NoMemoryForTheBuffer) {
    std::ifstream oc("/proc/sys/vm/overcommit_memory");
    int overcommit = 0;
    if (oc >> overcommit && overcommit == 1)
        ULK_SKIP_OR_FAIL("the kernel grants any allocation (vm.overcommit_memory = 1)");
    const fs::path huge = dir / "huge";
    { std::ofstream(huge.string()).put('x'); }
    std::error_code ec;
    fs::resize_file(huge, std::uintmax_t{1} << 43, ec);
    if (ec)
        ULK_SKIP_OR_FAIL("no sparse file of 8 TiB here: " << ec.message());
    dir.write("f", sound());
    // Under the address sanitizer a refused allocation must come back as a null pointer.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string saved = asan ? asan : "";
    setenv("ASAN_OPTIONS",
           (saved + (saved.empty() ? "" : ":") + "allocator_may_return_null=1").c_str(), 1);
    auto r = run({"f", "huge", "f"});
    // The sanitizer's own note about the refused allocation is not the program's output.
    const auto note = r.err.find("==WARNING: AddressSanitizer failed to allocate");
    if (note != std::string::npos && r.err.rfind("==", 0) == 0)
        r.err.erase(0, r.err.find('\n', note) + 1);
    if (asan)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    check(r, {read_line("f"), "Oops, no more memory!\n", 1}, "8 TiB");
}

} // namespace
