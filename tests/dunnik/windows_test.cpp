// dunnik as a Windows program: hostile stored names stay plain files in the working directory,
// names in any script pass through the command line, and cmd.exe's wildcards are expanded.
#include "archive_builder.hpp"
#include "cli.hpp"
#include "need.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::arc::builder;
using files = std::map<std::string, std::string>;

// Every file and directory below dir, by its path relative to dir in UTF-8, with the contents
// of the files.
files snapshot(const fs::path& dir) {
    files out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::u8string rel = fs::relative(e.path(), dir).generic_u8string();
        const std::string name(rel.begin(), rel.end());
        out[name] = e.is_regular_file() ? testsupport::as_string(testsupport::read_file(e.path()))
                                        : std::string("<dir>");
    }
    return out;
}

// Whether dir can hold a name with letters beyond ASCII and beyond Latin-1. Under wine that
// takes a UTF-8 locale, which tools/windows_ci.sh and the build's emulator set.
bool holds_any_name(const fs::path& dir) {
    const fs::path probe = dir / fs::path(u8"d\u00e9j\u00e0 \u6f22");
    std::error_code ec;
    const bool made = fs::create_directory(probe, ec) && fs::is_directory(probe, ec);
    fs::remove(probe, ec);
    return made;
}

testsupport::run_result run_in(const fs::path& cwd, const std::vector<std::string>& args) {
    testsupport::run_options o;
    o.cwd = cwd;
    return testsupport::run(DUNNIK_PATH, args, o);
}

TEST(WindowsNames, HostileEntriesStayInTheWorkingDirectory) {
    // Each stored name, the data it holds and the name it must be extracted to.
    const struct row {
        std::string stored;
        std::string data;
        std::string host;
    } rows[] = {
        {"..\\escaped", "1", ".._escaped"},
        {"../up", "2", ".._up"},
        {"c:d", "3", "c_d"},
        {"C:\\x", "4", "C__x"},
        {"\\\\server\\s", "5", "__server_s"},
        {"\\\\?\\C:\\y", "6", "____C__y"},
        {"gfx/logo", "7", "gfx_logo"},
        {"gfx:logo:$DATA", "8", "gfx_logo_$DATA"},
        {"nul", "9", "nul_"},
        {"NUL.txt", "10", "NUL_.txt"},
        {"con", "11", "con_"},
        {"aux .c", "12", "aux _.c"},
        {"com1", "13", "com1_"},
        {"COM\xC2\xB9", "14", "COM\xC2\xB9_"},
        {"lpt9.x", "15", "lpt9_.x"},
        {"conin$", "16", "conin$_"},
        {"a.", "17", "a_"},
        {"b ", "18", "b_"},
        {"<>\"|?*", "19", "______"},
        {"t\x01\x1f", "20", "t__"},
        {"caf\xE9", "21", "caf\xC3\xA9"},
        {"d\xC3\xA9mo \xE6\xBC\xA2", "22", "d\xC3\xA9mo \xE6\xBC\xA2"},
    };
    builder archive;
    std::string listing;
    files want{{"work", "<dir>"}};
    for (const auto& r : rows) {
        archive.entry(r.stored, r.data);
        listing += r.host + "\n";
        want["work/" + r.host] = r.data;
    }
    want["work/t.arc"] = archive.str();

    testsupport::scratch_dir top;
    if (!holds_any_name(top.path()))
        ULK_SKIP_OR_FAIL(
            "this system cannot hold names beyond ASCII (wine without a UTF-8 locale)");
    fs::create_directory(top / "work");
    top.write("work/t.arc", testsupport::as_bytes(archive.str()));
    const auto listed = run_in(top / "work", {"l", "t.arc"});
    EXPECT_EQ(listed.out, listing);
    const auto r = run_in(top / "work", {"xv", "t.arc"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, listing);
    EXPECT_EQ(r.err, "");
    // Nothing beside the working directory, nothing in it but the expected files.
    EXPECT_EQ(snapshot(top.path()), want);
    std::error_code ec;
    EXPECT_FALSE(fs::exists("C:\\x", ec));
    EXPECT_FALSE(fs::exists("C:\\y", ec));
}

TEST(WindowsNames, CommandLineNamesInAnyScriptAndWildcards) {
    testsupport::scratch_dir dir;
    if (!holds_any_name(dir.path()))
        ULK_SKIP_OR_FAIL(
            "this system cannot hold names beyond ASCII (wine without a UTF-8 locale)");
    const std::string accented = "d\xC3\xA9j\xC3\xA0.prg";
    const std::string chinese = "\xE6\xBC\xA2\xE5\xAD\x97.prg";
    dir.write(accented, testsupport::as_bytes("AAAA"));
    dir.write(chinese, testsupport::as_bytes("BB"));
    dir.write("note.txt", testsupport::as_bytes("n"));
    const auto c = run_in(dir.path(), {"cv", "t.arc", "*.prg"});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.err, "");
    // The runtime expands the pattern in the directory's order; both names come in UTF-8.
    const std::string one = builder().entry(accented, "AAAA").entry(chinese, "BB").str();
    const std::string other = builder().entry(chinese, "BB").entry(accented, "AAAA").str();
    const std::string got = testsupport::as_string(testsupport::read_file(dir / "t.arc"));
    EXPECT_TRUE(got == one || got == other) << got;
    EXPECT_TRUE(c.out == accented + "\n" + chinese + "\n" ||
                c.out == chinese + "\n" + accented + "\n")
        << c.out;

    // A quoted pattern that matches nothing stays a word of its own.
    const auto none = run_in(dir.path(), {"c", "u.arc", "*.xyz"});
    EXPECT_EQ(none.err, "Couldn't open file '*.xyz' for reading!");

    // Extracting writes the names back as they were given.
    fs::remove(dir / accented);
    fs::remove(dir / chinese);
    const auto x = run_in(dir.path(), {"x", "t.arc"});
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(testsupport::read_file(dir.path() / fs::path(u8"d\u00e9j\u00e0.prg")),
              testsupport::as_bytes("AAAA"));
    EXPECT_EQ(testsupport::read_file(dir.path() / fs::path(u8"\u6f22\u5b57.prg")),
              testsupport::as_bytes("BB"));
}

TEST(WindowsNames, AnExistingArchiveIsReplaced) {
    testsupport::scratch_dir dir;
    dir.write("a", testsupport::as_bytes("new"));
    dir.write("t.arc", testsupport::as_bytes("an older archive"));
    const auto r = run_in(dir.path(), {"c", "t.arc", "a"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(testsupport::as_string(testsupport::read_file(dir / "t.arc")),
              builder().entry("a", "new").str());
    // Nothing is left of the temporary file.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "t.arc"}));
}

} // namespace
