// Writes the seed corpus of fuzz_tolven_reloc into the directory given as the argument: ulk
// files made by the test builder, each behind the 17 bytes that choose the new bases.
#include "cli.hpp"
#include "ulk_builder.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;
using testsupport::reloc_table;

// mask: which of text, data, bss, zero get a new base.
bytes seed(std::uint8_t mask, std::int32_t t, std::int32_t d, std::int32_t b, std::int32_t z,
           const bytes& file) {
    bytes s{mask};
    for (std::int32_t v : {t, d, b, z}) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    s.insert(s.end(), file.begin(), file.end());
    return s;
}

testsupport::ulk_file rich() {
    testsupport::ulk_file f;
    f.options = {{'a', 'b'}, {}};
    f.text.resize(600);
    for (std::size_t i = 0; i < f.text.size(); ++i)
        f.text[i] = static_cast<std::uint8_t>(i * 7);
    f.data = {0x00, 0x20, 0x34, 0x12, 0xFF, 0xFF, 0x80};
    f.undefs = {"printf", ""};
    f.text_reloc = reloc_table({{0, 0x82},
                                {2, 0x43, 0x99},
                                {254, 0x24},
                                {509, 0x85},
                                {520, 0x42, 0xF0},
                                {530, 0x80, 0, 1},
                                {540, 0x40, 0x12, 0},
                                {550, 0xA2},
                                {598, 0x9B}});
    f.data_reloc = reloc_table({{0, 0x82}, {2, 0x83}, {4, 0x44, 0x01}, {5, 0x25}});
    f.globals = {{"start", 2, 0x1000}, {"tab", 3, 0x2010}, {"zp", 5, 0x10}, {"abs", 0x0A, 1}};
    return f;
}

// A failed write ends the program through write_file's exception, its message on standard error.
void write(const std::string& dir, const std::string& name, const bytes& b) {
    testsupport::write_file(dir + "/" + name, b);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolven_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bytes r = rich().bytes();

    testsupport::ulk_file sample;
    sample.text.resize(310);
    sample.data = {1, 2, 3};
    sample.text_reloc = reloc_table({{0, 0x82}, {300, 0x23}, {301, 0x40, 0x34, 5}});
    sample.undefs = {"ext"};

    testsupport::ulk_file past = rich();
    past.text_reloc = reloc_table({{0, 0x82}, {599, 0x82}}); // reaches the first data byte
    past.data_reloc = {0x01, 0x82, 0xFF, 0x00};              // ends past the data segment

    testsupport::ulk_file pagewise = rich();
    pagewise.mode = 0x4000;

    const struct {
        const char* name;
        bytes data;
    } seeds[] = {
        {"rich_all_bases", seed(0x0F, 0x4000, 0x0123, -1, 70000, r)},
        {"rich_no_base", seed(0x00, 0, 0, 0, 0, r)},
        {"rich_same_bases", seed(0x0F, 0x1000, 0x2000, 0x3000, 0x10, r)},
        {"sample_table", seed(0x03, 0x0800, 0x0900, 0, 0, sample.bytes())},
        {"past_segment_end", seed(0x01, 0x2000, 0, 0, 0, past.bytes())},
        {"pagewise", seed(0x01, 0, 0, 0, 0, pagewise.bytes())},
        {"truncated", seed(0x01, 0x100, 0, 0, 0, bytes(r.begin(), r.begin() + 700))},
        {"basic", bytes{0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x99}},
        {"bare_header", seed(0x01, 0x100, 0, 0, 0, testsupport::ulk_file{}.header_bytes())},
    };
    for (const auto& s : seeds)
        write(dir, s.name, s.data);
    return 0;
}
