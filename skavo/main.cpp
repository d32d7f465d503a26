// skavo: prints what the headers of ulk object files say, or assembler and ROM parameters.
#include "cli.hpp"

int main(int argc, char** argv) {
    return skavo::main_entry(argc, argv);
}
