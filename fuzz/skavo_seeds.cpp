// Writes the seed corpus of fuzz_skavo_header: a flag byte (see skavo_header_fuzz.cpp) and a
// file, for each path through the report. Usage: make_skavo_seeds FOLDER
#include "cli.hpp"
#include "ulk_builder.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

// A failed write ends the program through write_file's exception, its message on standard error.
void write_seed(const std::string& dir, const char* name, std::uint8_t flags, bytes file) {
    file.insert(file.begin(), flags);
    testsupport::write_file(dir + "/" + name, file);
}

bytes cut(bytes b, std::size_t n) {
    b.resize(n);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_skavo_seeds FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];

    testsupport::ulk_file plain;
    testsupport::ulk_file rich;
    rich.mode = 0xD003;
    rich.version = 255;
    rich.text_base = 0xFFFF;
    rich.bss_base = 0xF000;
    rich.bss_len = 0x1000;
    rich.stack_size = 0x0100;
    rich.options = {{'A', 'B'}, {}, bytes(253, 0x00)};
    rich.text = {0xA9, 0x00, 0x60};
    testsupport::ulk_file wide = plain;
    wide.mode = 0x3000;

    bytes cut_options = cut(rich.bytes(), 30);

    const struct {
        const char* name;
        std::uint8_t flags;
        bytes file;
    } seeds[] = {
        {"report", 0x00, plain.bytes()},
        {"report_rich", 0x00, rich.bytes()},
        {"brol", 0x01, rich.bytes()},
        {"rom_named", 0x02, plain.bytes()},
        {"rom_bare_max_offset", 0x14, rich.bytes()},
        {"brol_rom_min_offset", 0x25, plain.bytes()},
        {"rom_no_size", 0x0A, plain.bytes()},
        {"rom_huge_size", 0x72, plain.bytes()},
        {"size32", 0x00, wide.bytes()},
        {"truncated", 0x00, cut(plain.bytes(), 20)},
        {"options_cut", 0x02, cut_options},
        {"magic_only", 0x00, cut(plain.bytes(), 7)},
        {"c64", 0x00, {0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x99, 0x22}},
        {"pet", 0x01, {0x01, 0x04, 0x10, 0x04, 0x0A, 0x00}},
        {"empty", 0x00, {}},
    };
    for (const auto& s : seeds)
        write_seed(dir, s.name, s.flags, s.file);
    return 0;
}
