// vekka: lists, extracts, adds, creates, deletes and checks Commodore disk and tape images.
#include "vekka/cli.hpp"

#include "common/command_line.hpp"

int main(int argc, char** argv) {
    // Patterns are Commodore names, not host files: they come as typed, and only the words that
    // name host files are expanded (cli.cpp).
    return ulk::run_program(argc, argv, vekka::run, ulk::wildcards::as_typed);
}
