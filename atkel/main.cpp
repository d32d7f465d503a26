// atkel: turns a BASIC listing into a tokenised Commodore BASIC program file.
#include "atkel/cli.hpp"

#include "common/command_line.hpp"

int main(int argc, char** argv) {
    return ulk::run_program(argc, argv, atkel::run);
}
