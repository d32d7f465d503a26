#include "cli.hpp"

int main(int argc, char** argv) {
    return tolven::run(argc, argv);
}
