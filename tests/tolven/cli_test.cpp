// Runs the built tolven on small files made by the test builder and compares standard output,
// standard error, exit status and the written file byte for byte.
#include "objfmt/header.hpp"
#include "tolven_cli.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace tolven_cli;

TEST_F(Tolven, OptionsAndMessages) {
    dir.write("f", sound());
    dir.write("empty", {});
    dir.write("basic", {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x99, 0x00});
    dir.write("pet", {0x01, 0x04, 0x10, 0x04});
    testsupport::ulk_file m = program(0x1000, 0x2000, 0x3000, 0x10);
    m.mode = 0x6000;
    dir.write("m6000", m.bytes());
    m.mode = 0x4000;
    dir.write("m4000", m.bytes());
    fs::create_directory(dir / "sub");
    const std::string version =
        "tolven version 0.2 (ulktools 0.3.0, 6502/65816 ulk object relocator)\n";
    const std::string read_fail = ": No such file or directory\n";
    struct row {
        strings args;
        expect want;
    } rows[] = {
        {{}, {usage, ""}},
        {{"-h", "f"}, {usage, ""}},
        {{"-?"}, {usage, ""}},
        {{"-help", "f"}, {usage, ""}},
        {{"-v", "-h", "f"}, {version + usage, ""}},
        {{"-version"}, {version, ""}},
        {{"-q", "-"},
         {"", "tolven: -q unknown option, use '-?' for help\n"
              "tolven: - unknown option, use '-?' for help\n"}},
        {{"-b"}, {"Unknown segment type '\0' - ignored!\n"s, ""}},
        {{"-x"}, {"Unknown segment type '\0' - ignored!\n"s, ""}},
        {{"-xb", "-xz", "-xq", "-bq"},
         {"Cannot extract segment type 'b' - ignored!\n"
          "Cannot extract segment type 'z' - ignored!\n"
          "Unknown segment type 'q' - ignored!\n"
          "Unknown segment type 'q' - ignored!\n",
          ""}},
        {{"-bq", "100", "nofile"},
         {"Unknown segment type 'q' - ignored!\n" + read_line("100") + read_line("nofile"),
          "tolven: read '100'" + read_fail + "tolven: read 'nofile'" + read_fail}},
        {{"-bt"}, {"", ""}},
        {{"-o"}, {"", ""}},
        {{"-o", "x.ulk", "nofile"},
         {read_line("nofile", "x.ulk"), "tolven: read 'nofile'" + read_fail}},
        {{""}, {read_line(""), "tolven: read ''" + read_fail}},
        {{"empty"}, {read_line("empty"), "tolven: empty: not an ulk file!\n"}},
        {{"basic", "pet"},
         {read_line("basic") + "basic: C64 BASIC executable (start address $0801)?\n" +
              read_line("pet") + "pet: CBM PET BASIC executable (start address $0401)?\n",
          "tolven: basic: not an ulk file!\ntolven: pet: not an ulk file!\n"}},
        {{"m6000"}, {read_line("m6000"), "tolven: m6000: 32 bit size not supported\n"}},
        {{"m4000"}, {read_line("m4000"), "tolven: m4000: pagewise relocation not supported\n"}},
        {{"sub"},
         {read_line("sub"), testsupport::on_windows ? "tolven: read 'sub': Is a directory\n"
                                                    : "tolven: sub: not an ulk file!\n"}},
    };
    for (const auto& r : rows) {
        check(run(r.args), r.want, joined(r.args));
        EXPECT_FALSE(exists("a.ulk")) << joined(r.args);
        EXPECT_FALSE(exists("x.ulk")) << joined(r.args);
    }
}

// Each case writes one output file, compared byte for byte with a file built for the bases
// that the command line asks for.
TEST_F(Tolven, RelocatedResults) {
    const bytes in = sound();
    auto at = [](unsigned tb, unsigned db, unsigned bb, unsigned zb) {
        return program(tb, db, bb, zb).bytes();
    };
    testsupport::ulk_file extra = program(0x1000, 0x2000, 0x3000, 0x10);
    extra.trailer = {0x42, 0x00};
    struct row {
        strings args;
        std::string out_file;
        bytes want_file;
        std::string want_out;
    } rows[] = {
        {{"-bt", "16384", "f"}, "a.ulk", at(0x4000, 0x2000, 0x3000, 0x10), read_line("f")},
        {{"-bt4096", "f"}, "a.ulk", in, read_line("f")},
        {{"-bd", "0", "-bb", "-1", "-bz", "70000", "f"},
         "a.ulk",
         at(0x1000, 0x0000, 0xFFFF, 0x1170),
         read_line("f")},
        {{"-bt0x1000", "f"}, "a.ulk", at(0, 0x2000, 0x3000, 0x10), read_line("f")},
        {{"-bt", "$1000", "f"}, "a.ulk", at(0, 0x2000, 0x3000, 0x10), read_line("f")},
        {{"-bt", "4096k", "-bd", "+8192", "f"}, "a.ulk", in, read_line("f")},
        {{"-bt", "nofile", "f"}, "a.ulk", at(0, 0x2000, 0x3000, 0x10), read_line("f")},
        {{"-bt", "1", "-bt", "2", "f"}, "a.ulk", at(2, 0x2000, 0x3000, 0x10), read_line("f")},
        {{"-bt", "16384", "g", "f"},
         "a.ulk",
         at(0x4000, 0x2000, 0x3000, 0x10),
         read_line("g") + read_line("f")},
        {{"-bt", "16384", "f", "g"},
         "a.ulk",
         [] {
             testsupport::ulk_file x = program(0x4000, 0x2000, 0x3000, 0x10);
             x.trailer = {0x42, 0x00};
             return x.bytes();
         }(),
         read_line("f") + read_line("g")},
        {{"-bd", "256", "-xt", "-xd", "f"},
         "a.ulk",
         program(0x1000, 0x100, 0x3000, 0x10).data,
         read_line("f")},
        {{"-bd", "256", "-xt", "f"},
         "a.ulk",
         program(0x1000, 0x100, 0x3000, 0x10).text,
         read_line("f")},
        {{"-bd", "256", "f", "-xt"}, "a.ulk", at(0x1000, 0x100, 0x3000, 0x10), read_line("f")},
        {{"-o", "-v", "-bt", "0", "f"}, "-v", at(0, 0x2000, 0x3000, 0x10), read_line("f", "-v")},
        {{"-oout.bin", "-bz", "0", "f"},
         "out.bin",
         at(0x1000, 0x2000, 0x3000, 0),
         read_line("f", "out.bin")},
        {{"-bt", "0", "-o", "f", "f"}, "f", at(0, 0x2000, 0x3000, 0x10), read_line("f", "f")},
    };
    for (const auto& r : rows) {
        dir.write("f", in);
        dir.write("g", extra.bytes());
        for (const auto& e : fs::directory_iterator(dir.path())) {
            if (e.path().filename() != "f" && e.path().filename() != "g")
                fs::remove(e.path());
        }
        check(run(r.args), {r.want_out, ""}, joined(r.args));
        ASSERT_TRUE(exists(r.out_file)) << joined(r.args);
        EXPECT_EQ(file(r.out_file), r.want_file) << joined(r.args);
    }
}

// The header of a written file, read back, shows the new bases and nothing else changed.
TEST_F(Tolven, WrittenHeaderShowsTheNewBases) {
    dir.write("f", sound());
    check(run({"-bt", "49152", "-bz", "-2", "f"}), {read_line("f"), ""}, "bases");
    const auto h = objfmt::decode_header(file("a.ulk"));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->text_base, 0xC000);
    EXPECT_EQ(h->data_base, 0x2000);
    EXPECT_EQ(h->bss_base, 0x3000);
    EXPECT_EQ(h->zero_base, 0xFFFE);
    EXPECT_EQ(h->text_len, 9);
    EXPECT_EQ(h->data_len, 7);
    EXPECT_EQ(h->bss_len, 0x100);
    EXPECT_EQ(h->zero_len, 4);
    EXPECT_EQ(h->mode, 0x1000);
}

TEST_F(Tolven, EmptyTextSegmentExtractsToAnEmptyFile) {
    testsupport::ulk_file f = program(0x1000, 0x2000, 0x3000, 0x10);
    f.text.clear();
    f.text_reloc = {0x00};
    dir.write("f", f.bytes());
    dir.write("a.ulk", {1, 2, 3});
    check(run({"-xt", "f"}), {read_line("f"), ""}, "empty text");
    EXPECT_TRUE(file("a.ulk").empty());
}

TEST_F(Tolven, PastEndWarningsStillWrite) {
    testsupport::ulk_file f = program(0x1000, 0x2000, 0x3000, 0x10);
    // A word entry on the text segment's last byte reaches the first data byte: no warning.
    // The data table's 255 byte takes its running position past the data segment's end.
    f.text = {0x00, 0x00, 0xF0};
    f.text_reloc = reloc_table({{2, 0x82}});
    f.data = {0x0F, 0x55};
    f.data_reloc = {0xFF, 0x00};
    f.globals.clear();
    dir.write("f", f.bytes());
    const std::string warn = "tolven: f: Warning: relocation table entries past segment end!\n";
    check(run({"-bt", "4352", "f"}), {read_line("f"), warn}, "data past end");
    bytes want = f.bytes();
    want[9] = 0x11; // the header's text base, now 0x1100
    const std::size_t text_at = 26 + 4;
    want[text_at + 2] = 0xF0;
    want[text_at + 3] = 0x10; // 0x0FF0 + 0x0100
    EXPECT_EQ(file("a.ulk"), want);

    f.text_reloc = reloc_table({{3, 0x22}});
    f.data_reloc = reloc_table({{2, 0xA2}});
    dir.write("f", f.bytes());
    check(run({"f"}), {read_line("f"), warn + warn}, "both past end");
    EXPECT_EQ(file("a.ulk"), f.bytes());
}

// A sound file cut at every length: the not-an-ulk line below five bytes, the truncation line
// from there on, and the output file is never opened.
TEST_F(Tolven, EveryCutIsRefusedAndWritesNothing) {
    const bytes whole = sound();
    const bytes keep{'k', 'e', 'e', 'p'};
    dir.write("a.ulk", keep);
    for (std::size_t len = 0; len < whole.size(); ++len) {
        dir.write("cut", bytes(whole.begin(), whole.begin() + static_cast<long>(len)));
        const std::string err =
            len < 5 ? "tolven: cut: not an ulk file!\n" : "tolven: cut: truncated file\n";
        check(run({"-bt", "0", "cut"}), {read_line("cut"), err}, "length " + std::to_string(len));
        EXPECT_EQ(file("a.ulk"), keep) << len;
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"a.ulk", "cut"}));
}

} // namespace
