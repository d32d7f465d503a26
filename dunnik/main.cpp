// dunnik: creates, extends, lists and unpacks archives of Commodore files.
#include "dunnik/cli.hpp"

#include "common/command_line.hpp"

int main(int argc, char** argv) {
    return ulk::run_program(argc, argv, dunnik::run);
}
