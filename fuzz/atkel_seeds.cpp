// Writes the seed corpus of fuzz_atkel_tokenise into the directory named on the command line.
#include "basic_text.hpp"
#include "cli.hpp"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using bytes = std::vector<std::uint8_t>;

bytes text(std::string_view s) {
    return bytes(s.begin(), s.end());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: atkel_seeds dir\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<std::pair<std::string, bytes>> seeds;
    // Listings; the first two bytes are also the load address the target tries ("10" is
    // $3031, "\x01\x08" is $0801).
    seeds.emplace_back("sample", text("10 print \"HELLO\"\n20 goto 10\n"));
    seeds.emplace_back("c64", text("\x01\x08\n10 ?A:input#1,A$:go to 10\r\n"));
    seeds.emplace_back("data_rem", text("1 data print,\"a:b\":print\n2 rem ?\"to\n3 SCorE=tab(1)"));
    seeds.emplace_back("blank_and_cr", text("  \t\r\n\n   007  A\rB\r\n65535\r"));
    seeds.emplace_back("errors", text("x\n-1\n65536 A\n10 A\0B\n\t5\n5 A\n"s));
    seeds.emplace_back("top", text("\xF7\xFF\n10 print\n"));
    seeds.emplace_back("high_bytes", text("1 \"\xCC\xFF\" p\xD2\x93\n"));
    // Choices of typed programs.
    std::mt19937 rng(7);
    std::uniform_int_distribution<unsigned> byte(0, 0xFF);
    for (int i = 0; i < 8; ++i) {
        bytes choices(static_cast<std::size_t>(16 + 40 * i));
        for (auto& c : choices)
            c = static_cast<std::uint8_t>(byte(rng));
        seeds.emplace_back("typed_" + std::to_string(i), choices);
    }
    // A failed write ends the program through write_file's exception.
    for (const auto& [name, b] : seeds)
        testsupport::write_file(dir + "/" + name, b);
    return 0;
}
