// dunnik: creates, extends, lists and unpacks archives of Commodore files.
#include "cli.hpp"

int main(int argc, char** argv) {
    return dunnik::run(argc, argv);
}
