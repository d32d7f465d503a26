// dunnik: creates, extends, lists and unpacks archives of Commodore files.
#include "common/host.hpp"

#include "cli.hpp"

int main(int argc, char** argv) {
    ulk::take_arguments(argc, argv);
    return dunnik::run(argc, argv);
}
