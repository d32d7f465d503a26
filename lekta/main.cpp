// lekta: lists a tokenised Commodore BASIC program as text.
#include "lekta/cli.hpp"

#include <cstddef>

int main(int argc, char** argv) {
    return lekta::main_routine({argv, static_cast<std::size_t>(argc)});
}
