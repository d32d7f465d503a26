// skavo: prints what the headers of ulk object files say, or assembler and ROM parameters.
#include "skavo/cli.hpp"

#include "common/command_line.hpp"

int main(int argc, char** argv) {
    return ulk::run_program(argc, argv, skavo::run);
}
