// vekka: lists, extracts, adds, creates, deletes and checks Commodore disk and tape images.
#include "vekka/cli.hpp"

#include "common/command_line.hpp"

int main(int argc, char** argv) {
    return ulk::run_program(argc, argv, vekka::run);
}
