#include "common/host.hpp"

#include "cli.hpp"

int main(int argc, char** argv) {
    ulk::take_arguments(argc, argv);
    return tolven::run(argc, argv);
}
