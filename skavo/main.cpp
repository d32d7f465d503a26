// skavo: prints what the headers of ulk object files say, or assembler and ROM parameters.
#include "common/host.hpp"

#include "cli.hpp"

int main(int argc, char** argv) {
    ulk::take_arguments(argc, argv);
    return skavo::main_entry(argc, argv);
}
