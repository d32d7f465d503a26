// atkel: turns a BASIC listing into a tokenised Commodore BASIC program file.
#include "atkel/cli.hpp"
#include "common/host.hpp"

#include <cstddef>
#include <cstdio>

int main(int argc, char** argv) {
    ulk::take_arguments(argc, argv);
    const std::size_t words = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
    return atkel::run({argv + (argc > 0 ? 1 : 0), words}, stdout, stderr);
}
