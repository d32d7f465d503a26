// tolven: relocates ulk object files to new segment addresses.
#include "tolven/cli.hpp"

#include "common/command_line.hpp"

int main(int argc, char** argv) {
    return ulk::run_program(argc, argv, tolven::run);
}
