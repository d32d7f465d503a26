// lekta: lists a tokenised Commodore BASIC program as text.
#include "lekta/cli.hpp"

#include "common/command_line.hpp"

int main(int argc, char** argv) {
    return ulk::run_program(argc, argv, lekta::run);
}
