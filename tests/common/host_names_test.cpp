// Host names and the names an archive stores. The names Windows extracts entries under: hostile
// stored names end as plain file names in the working directory; safe names pass unchanged.
#include "common/host_names.hpp"

#include "common/host.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(WindowsHostName, MapsHostileNamesToPlainFiles) {
    struct row {
        std::string stored;
        std::string want;
    } rows[] = {
        // Separators and drives: never a way out of the working directory.
        {"..\\escaped", ".._escaped"},
        {"../escaped", ".._escaped"},
        {"c:d", "c_d"},
        {"C:\\x", "C__x"},
        {"\\\\server\\s", "__server_s"},
        {"\\\\?\\C:\\x", "____C__x"},
        // The '/' of the stored name, which other systems show as ':', is no stream either.
        {"gfx/logo", "gfx_logo"},
        {"gfx:logo:$DATA", "gfx_logo_$DATA"},
        // Devices, in any case, with or without an extension, blanks before the dot not counting.
        {"nul", "nul_"},
        {"NUL.txt", "NUL_.txt"},
        {"con", "con_"},
        {"Con.tar.gz", "Con_.tar.gz"},
        {"con .txt", "con _.txt"},
        {"prn", "prn_"},
        {"aux", "aux_"},
        {"com1", "com1_"},
        {"COM0", "COM0_"},
        {"lpt9.x", "lpt9_.x"},
        {"conin$", "conin$_"},
        {"CONOUT$.log", "CONOUT$_.log"},
        {"COM\xC2\xB9", "COM\xC2\xB9_"},
        {"lpt\xC2\xB2", "lpt\xC2\xB2_"},
        {"com\xC2\xB3.a", "com\xC2\xB3_.a"},
        // Dots and blanks at the end, which Windows would drop.
        {"a.", "a_"},
        {"a ", "a_"},
        {"a. .", "a___"},
        {".", "_"},
        {"..", "__"},
        {"nul.", "nul_"},
        {"con ", "con_"},
        // Characters no Windows name may hold.
        {"<>\"|?*", "______"},
        {"a\x01z\x1f", "a_z_"},
        {"tab\there", "tab_here"},
        // Bytes outside valid UTF-8 are the characters U+0080 to U+00FF of their values.
        {"caf\xE9", "caf\xC3\xA9"},
        {"\xFF\xFE", "\xC3\xBF\xC3\xBE"},
        {"\xC3", "\xC3\x83"},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"}, // a surrogate's form is no character
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},             // nor is an overlong '/'
        {"COM\xB9", "COM\xC2\xB9_"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ulk::windows_host_name(r.stored), r.want) << "stored: " << r.stored;
}

TEST(WindowsHostName, KeepsSafeNames) {
    const std::string safe[] = {
        "GAME.PRG",
        "d\xC3\xA9mo",
        "\xE6\xBC\xA2\xE5\xAD\x97",
        "\xF0\x9F\x98\x80.prg",
        "console",
        "nul_",
        "com10",
        "lpt",
        "COM\xC2\xB9x",
        ".hidden",
        "a b",
        "a.b.c",
        "conin",
        "x\x7f",
        "com1x.txt",
        "-",
    };
    for (const auto& name : safe)
        EXPECT_EQ(ulk::windows_host_name(name), name);
}

TEST(HostName, OtherSystemsKeepEveryByteButTheSlash) {
    EXPECT_EQ(ulk::host_name("gfx/logo"), "gfx:logo");
    EXPECT_EQ(ulk::host_name("nul.\\\xFF"), "nul.\\\xFF");
    EXPECT_EQ(ulk::extract_name("a/b."), ulk::windows_build ? "a_b_" : "a:b.");
}

TEST(Names, ColonOnTheHostIsSlashInTheArchive) {
    struct row {
        const char* from;
        const char* want;
    };
    const row stored[] = {{"a:b", "a/b"}, {"d:/x/y:z", "d//x/y/z"}, {"plain", "plain"}};
    for (const auto& r : stored)
        EXPECT_EQ(ulk::stored_name(r.from), r.want) << r.from;
    const row host[] = {
        {"dir/prog", "dir:prog"}, {"../../etc/x", "..:..:etc:x"}, {"plain", "plain"}};
    for (const auto& r : host)
        EXPECT_EQ(ulk::host_name(r.from), r.want) << r.from;
}

TEST(LastPart, IsWhatFollowsTheDirectoryPart) {
    struct row {
        const char* path;
        const char* posix;
        const char* windows;
    } rows[] = {
        {"game.prg", "game.prg", "game.prg"},
        {"dir/game.prg", "game.prg", "game.prg"},
        {"/a/b/c", "c", "c"},
        {"dir/", "", ""},
        {"dir\\game", "dir\\game", "game"},
        {"c:game", "c:game", "game"},
        {"", "", ""},
    };
    for (const row& r : rows)
        EXPECT_EQ(ulk::last_part(r.path), ulk::windows_build ? r.windows : r.posix) << r.path;
}

} // namespace
