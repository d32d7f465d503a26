// lekta: lists a tokenised Commodore BASIC program as text.
#include "common/host.hpp"

#include "lekta/cli.hpp"

#include <cstddef>

int main(int argc, char** argv) {
    ulk::take_arguments(argc, argv);
    return lekta::main_routine({argv, static_cast<std::size_t>(argc)});
}
