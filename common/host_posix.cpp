#include "common/host.hpp"

namespace ulk {

std::filesystem::path host_path(const char* name) {
    return std::filesystem::path(name);
}

void set_binary(std::FILE*) {}

void take_arguments(int&, char**&) {}

} // namespace ulk
