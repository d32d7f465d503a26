// Writes the seed corpus of fuzz_lekta_list into the directory named on the command line.
#include "cli.hpp"
#include "lekta_basic.hpp"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::basic_bytes;
using testsupport::basic_line;
using testsupport::basic_program;

// A failed write ends the program through write_file's exception, its message on standard error.
void write(const std::string& dir, const std::string& name, const basic_bytes& b) {
    testsupport::write_file(dir + "/" + name, b);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: lekta_seeds dir\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<std::pair<std::string, basic_bytes>> seeds;

    const basic_bytes ten = basic_program({{0x080B, 10, {0x99, 0x20, 0x41, 0xAA, 0x31}}});
    seeds.emplace_back("print", ten);
    seeds.emplace_back("empty_line", basic_program({{0x0805, 20, {}}}));
    seeds.emplace_back("number_65535", basic_program({{0x0807, 65535, {0x41}}}));
    seeds.emplace_back("link_low_zero", basic_program({{0x0800, 1, {0x42}}, {0x0001, 2, {0x43}}}));
    seeds.emplace_back("quotes", basic_program({{0x0809, 30, {0x22, 0x93, 0x22}}}));

    basic_line tokens{0x0900, 40, {}};
    for (unsigned b = 0x01; b <= 0xFF; ++b)
        tokens.text.push_back(static_cast<std::uint8_t>(b));
    seeds.emplace_back("every_byte", basic_program({tokens}));

    basic_bytes after = ten;
    after.insert(after.end(), {0x0B, 0x08, 0x14, 0x00, 0x41, 0x00, 0x00, 0x00});
    seeds.emplace_back("after_marker", after);

    // The print program cut within each of its fields.
    for (std::size_t n : {0u, 1u, 2u, 3u, 5u, 8u, 11u, 12u, 13u})
        seeds.emplace_back("cut_" + std::to_string(n),
                           basic_bytes(ten.begin(), ten.begin() + static_cast<std::ptrdiff_t>(n)));

    std::mt19937 rng(1);
    for (int i = 0; i < 6; ++i)
        seeds.emplace_back("random_" + std::to_string(i),
                           basic_program(testsupport::random_lines(rng, 8, 24), i % 2 == 0));

    for (const auto& [name, b] : seeds)
        write(dir, name, b);
    return 0;
}
