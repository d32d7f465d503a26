// Runs the built dunnik over small files and compares standard output, standard error, the exit
// status and every file in its working directory, byte for byte.
#include "archive_builder.hpp"
#include "cli.hpp"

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
using testsupport::extracted_name;

testsupport::run_options at(const fs::path& cwd) {
    testsupport::run_options o;
    o.cwd = cwd;
    return o;
}

const std::string usage_text = "dunnik: handle c64 archives\n"
                               "  dunnik [x|l][v] archive-name\n"
                               "  dunnik [a|c][v] archive-name file1 [file2 [file3 ...]]\n";

// Every regular file below dir, by its path relative to dir.
files snapshot(const fs::path& dir) {
    files out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            out[fs::relative(e.path(), dir).generic_string()] =
                testsupport::as_string(testsupport::read_file(e.path()));
    return out;
}

struct cli_case {
    std::string what;
    std::vector<std::string> args;
    files before;
    std::vector<std::string> dirs; // made before the run
    int status;
    std::string out;
    std::string err;
    files after; // every regular file in the directory after the run
};

void run_case(const cli_case& c) {
    SCOPED_TRACE(c.what);
    testsupport::scratch_dir dir;
    for (const auto& d : c.dirs)
        fs::create_directories(dir / d);
    for (const auto& [name, data] : c.before)
        dir.write(name, testsupport::as_bytes(data));
    const auto r = testsupport::run(DUNNIK_PATH, c.args, at(dir.path()));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(snapshot(dir.path()), c.after);
}

const std::string A = "hello";
const std::string B = std::string(300, '\0') + "\xF7\xF7zz";
const std::string two = builder().entry("A", A).entry("B", B).str();

TEST(Usage, CommandLinesThatCannotBeUsed) {
    const files arc{{"t.arc", two}};
    const cli_case cases[] = {
        {"no arguments", {}, {}, {}, 1, usage_text, "", {}},
        {"l alone", {"l"}, arc, {}, 1, usage_text, "", arc},
        {"x alone", {"x"}, arc, {}, 1, usage_text, "", arc},
        {"empty letters alone", {""}, arc, {}, 1, usage_text, "", arc},
        {"l with one file too many", {"l", "t.arc", "A"}, arc, {}, 1, usage_text, "", arc},
        {"x with one file too many", {"xv", "t.arc", "A"}, arc, {}, 1, usage_text, "", arc},
        {"c without files leaves the archive", {"c", "t.arc"}, arc, {}, 1, usage_text, "", arc},
        {"c without files creates nothing", {"c", "new.arc"}, {}, {}, 1, usage_text, "", {}},
        {"a without files", {"av", "t.arc"}, arc, {}, 1, usage_text, "", arc},
        {"a alone", {"a"}, {}, {}, 1, usage_text, "", {}},
    };
    for (const auto& c : cases)
        run_case(c);
}

TEST(Create, WritesTheVersionByteAndAnEntryPerFile) {
    const files in{{"A", A}, {"B", B}};
    const std::string empty_arc = builder().str();
    const cli_case cases[] = {
        {"c", {"c", "t.arc", "A", "B"}, in, {}, 0, "", "", {{"A", A}, {"B", B}, {"t.arc", two}}},
        {"cv prints each argument",
         {"cv", "t.arc", "A", "B"},
         in,
         {},
         0,
         "A\nB\n",
         "",
         {{"A", A}, {"B", B}, {"t.arc", two}}},
        {"-c", {"-c", "t.arc", "A", "B"}, in, {}, 0, "", "", {{"A", A}, {"B", B}, {"t.arc", two}}},
        {"cl creates",
         {"cl", "t.arc", "A", "B"},
         in,
         {},
         0,
         "",
         "",
         {{"A", A}, {"B", B}, {"t.arc", two}}},
        {"replaces an existing archive",
         {"c", "t.arc", "A", "B"},
         {{"A", A}, {"B", B}, {"t.arc", "old stuff"}},
         {},
         0,
         "",
         "",
         {{"A", A}, {"B", B}, {"t.arc", two}}},
        {"an empty file",
         {"c", "t.arc", "E"},
         {{"E", ""}},
         {},
         0,
         "",
         "",
         {{"E", ""}, {"t.arc", builder().entry("E", "").str()}}},
        {"the second file missing",
         {"c", "t.arc", "A", "nope"},
         {{"A", A}},
         {},
         0,
         "",
         "Couldn't open file 'nope' for reading!",
         {{"A", A}, {"t.arc", builder().entry("A", A).str()}}},
        {"verbose lines come for missing files too",
         {"vc", "t.arc", "x", "A", "y"},
         {{"A", A}},
         {},
         0,
         "x\nA\ny\n",
         "Couldn't open file 'x' for reading!Couldn't open file 'y' for reading!",
         {{"A", A}, {"t.arc", builder().entry("A", A).str()}}},
        {"no file can be opened",
         {"c", "t.arc", "x"},
         {},
         {},
         0,
         "",
         "Couldn't open file 'x' for reading!",
         {{"t.arc", empty_arc}}},
#ifndef _WIN32 // where ':' names a drive or a stream
        {"a colon in the name is stored as a slash",
         {"c", "t.arc", "a:b"},
         {{"a:b", A}},
         {},
         0,
         "",
         "",
         {{"a:b", A}, {"t.arc", builder().entry("a/b", A).str()}}},
#endif
        {"a directory part is stored whole",
         {"c", "t.arc", "d/A", "./d/A"},
         {{"d/A", A}},
         {"d"},
         0,
         "",
         "",
         {{"d/A", A}, {"t.arc", builder().entry("d/A", A).entry("./d/A", A).str()}}},
        {"the archive in a missing directory",
         {"c", "no/t.arc", "A"},
         {{"A", A}},
         {},
         0,
         "",
         "Couldn't open file 'no/t.arc' for writing!",
         {{"A", A}}},
        {"the archive is a directory",
         {"c", "d", "A"},
         {{"A", A}},
         {"d"},
         0,
         "",
         "Couldn't open file 'd' for writing!",
         {{"A", A}}},
        {"the archive among the files stores what it held before",
         {"c", "t.arc", "t.arc"},
         {{"t.arc", "old"}},
         {},
         0,
         "",
         "",
         {{"t.arc", builder().entry("t.arc", "old").str()}}},
    };
    for (const auto& c : cases)
        run_case(c);
}

TEST(Add, AppendsEntriesWithoutAVersionByte) {
    const std::string one = builder().entry("A", A).str();
    const std::string b_only = builder(false).entry("B", B).str();
    const cli_case cases[] = {
        {"a",
         {"a", "t.arc", "B"},
         {{"t.arc", one}, {"B", B}},
         {},
         0,
         "",
         "",
         {{"t.arc", two}, {"B", B}}},
        {"av",
         {"av", "t.arc", "B", "nope"},
         {{"t.arc", one}, {"B", B}},
         {},
         0,
         "B\nnope\n",
         "Couldn't open file 'nope' for reading!",
         {{"t.arc", two}, {"B", B}}},
        {"ac adds",
         {"ac", "t.arc", "B"},
         {{"t.arc", one}, {"B", B}},
         {},
         0,
         "",
         "",
         {{"t.arc", two}, {"B", B}}},
        {"the letter a anywhere adds",
         {"xcla", "t.arc", "B"},
         {{"t.arc", one}, {"B", B}},
         {},
         0,
         "",
         "",
         {{"t.arc", two}, {"B", B}}},
        {"a missing archive gets no version byte",
         {"a", "t.arc", "B"},
         {{"B", B}},
         {},
         0,
         "",
         "",
         {{"t.arc", b_only}, {"B", B}}},
        {"the archive cannot be opened",
         {"a", "no/t.arc", "B"},
         {{"B", B}},
         {},
         0,
         "",
         "Couldn't open file 'no/t.arc' for writing!",
         {{"B", B}}},
        {"the archive itself is refused, whatever its name",
         {"av", "t.arc", "t.arc", "B", "./t.arc"},
         {{"t.arc", one}, {"B", B}},
         {},
         0,
         "t.arc\nB\n./t.arc\n",
         "Couldn't add archive 't.arc' to itself!\nCouldn't add archive './t.arc' to itself!\n",
         {{"t.arc", two}, {"B", B}}},
        {"a missing archive named twice",
         {"a", "t.arc", "t.arc"},
         {},
         {},
         0,
         "",
         "Couldn't add archive 't.arc' to itself!\n",
         {{"t.arc", ""}}},
    };
    for (const auto& c : cases)
        run_case(c);
}

TEST(Add, CreateThenAddEqualsOneCreate) {
    testsupport::scratch_dir dir;
    dir.write("A", testsupport::as_bytes(A));
    dir.write("B", testsupport::as_bytes(B));
    ASSERT_EQ(testsupport::run(DUNNIK_PATH, {"c", "one.arc", "A", "B"}, at(dir.path())).status, 0);
    ASSERT_EQ(testsupport::run(DUNNIK_PATH, {"c", "two.arc", "A"}, at(dir.path())).status, 0);
    ASSERT_EQ(testsupport::run(DUNNIK_PATH, {"a", "two.arc", "B"}, at(dir.path())).status, 0);
    EXPECT_EQ(testsupport::read_file(dir / "one.arc"), testsupport::read_file(dir / "two.arc"));
}

TEST(Read, ListsAndExtracts) {
    const files arc{{"t.arc", two}};
    const files out{{"t.arc", two}, {"A", A}, {"B", B}};
    const cli_case cases[] = {
        {"x", {"x", "t.arc"}, arc, {}, 0, "", "", out},
        {"xv", {"xv", "t.arc"}, arc, {}, 0, "A\nB\n", "", out},
        {"v alone extracts", {"v", "t.arc"}, arc, {}, 0, "A\nB\n", "", out},
        {"empty letters extract", {"", "t.arc"}, arc, {}, 0, "", "", out},
        {"-x", {"-x", "t.arc"}, arc, {}, 0, "", "", out},
        {"l", {"l", "t.arc"}, arc, {}, 0, "A\nB\n", "", arc},
        {"lv prints each name once", {"lv", "t.arc"}, arc, {}, 0, "A\nB\n", "", arc},
        {"extracting replaces files",
         {"x", "t.arc"},
         {{"t.arc", two}, {"A", "a much longer old file"}},
         {},
         0,
         "",
         "",
         out},
        {"missing archive, l", {"l", "no.arc"}, {}, {}, 0, "", "File no.arc not found!\n", {}},
        {"missing archive, x", {"x", "no.arc"}, {}, {}, 0, "", "File no.arc not found!\n", {}},
        {"empty archive",
         {"x", "t.arc"},
         {{"t.arc", ""}},
         {},
         0,
         "",
         "Wrong Version!\n",
         {{"t.arc", ""}}},
        {"version 02",
         {"lv", "t.arc"},
         {{"t.arc", "\x02"
                    "A"}},
         {},
         0,
         "",
         "Wrong Version!\n",
         {{"t.arc", "\x02"
                    "A"}}},
        {"version byte alone",
         {"xv", "t.arc"},
         {{"t.arc", "\x01"}},
         {},
         0,
         "",
         "",
         {{"t.arc", "\x01"}}},
        {"stored slash comes out as a colon",
         {"xv", "t.arc"},
         {{"t.arc", builder().entry("dir/prog", A).entry("a/b", B).str()}},
         {},
         0,
         extracted_name("dir/prog\na/b\n"),
         "",
         {{"t.arc", builder().entry("dir/prog", A).entry("a/b", B).str()},
          {extracted_name("dir/prog"), A},
          {extracted_name("a/b"), B}}},
        {"listing shows the host name",
         {"l", "t.arc"},
         {{"t.arc", builder().entry("dir/prog", A).str()}},
         {},
         0,
         extracted_name("dir/prog\n"),
         "",
         {{"t.arc", builder().entry("dir/prog", A).str()}}},
        {"an output file that cannot be made",
         {"xv", "t.arc"},
         {{"t.arc", builder().entry("d", A).entry("B", B).str()}},
         {"d"},
         0,
         "d\nB\n",
         "Couldn't open output file d !\n",
         {{"t.arc", builder().entry("d", A).entry("B", B).str()}, {"B", B}}},
    };
    for (const auto& c : cases)
        run_case(c);
}

TEST(Read, DamagedArchives) {
    const std::string cut =
        builder().entry("A", A).raw("B").raw(std::string(1, '\0')).raw("xy\xF7\x05").str();
    const std::string cut_name = builder().entry("A", A).raw("Bxy").str();
    const cli_case cases[] = {
        {"cut short: earlier entries whole, the damaged one so far",
         {"xv", "t.arc"},
         {{"t.arc", cut}},
         {},
         0,
         "A\nB\n",
         "Unexpected end of file!\n",
         {{"t.arc", cut}, {"A", A}, {"B", "xy"}}},
        {"cut short while listing",
         {"l", "t.arc"},
         {{"t.arc", cut}},
         {},
         0,
         "A\nB\n",
         "Unexpected end of file!\n",
         {{"t.arc", cut}}},
        {"cut inside a name: no entry, no message",
         {"xv", "t.arc"},
         {{"t.arc", cut_name}},
         {},
         0,
         "A\n",
         "",
         {{"t.arc", cut_name}, {"A", A}}},
        {"cut short with no output file",
         {"x", "t.arc"},
         {{"t.arc", builder().raw("d").raw(std::string(1, '\0')).raw("zz").str()}},
         {"d"},
         0,
         "",
         "Couldn't open output file d !\nUnexpected end of file!\n",
         {{"t.arc", builder().raw("d").raw(std::string(1, '\0')).raw("zz").str()}}},
    };
    for (const auto& c : cases)
        run_case(c);
}

TEST(Read, EveryTruncationPointOfASoundArchive) {
    const std::string full = builder()
                                 .entry("one", "abcc")
                                 .entry("two/x", std::string(9, '\xF7') + "q")
                                 .entry("e", "")
                                 .str();
    for (std::size_t n = 0; n < full.size(); ++n) {
        const std::string cut = full.substr(0, n);
        const auto want = testsupport::arc::reference_decode(testsupport::as_bytes(cut));
        cli_case c{"prefix " + std::to_string(n),
                   {"xv", "t.arc"},
                   {{"t.arc", cut}},
                   {},
                   0,
                   "",
                   "",
                   {{"t.arc", cut}}};
        if (want.rejected)
            c.err = "Wrong Version!\n";
        for (const auto& e : want.entries) {
            const std::string host = extracted_name(e.name);
            c.out += host + "\n";
            c.after[host] = testsupport::as_string(e.data);
            if (!e.complete)
                c.err = "Unexpected end of file!\n";
        }
        run_case(c);
    }
}

} // namespace
