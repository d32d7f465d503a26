#include "atkel/output.hpp"

#include <cerrno>
#include <cstdio>
#include <string>

namespace atkel {

namespace {

// Temporary names tried before giving up.
constexpr int max_temp_tries = 100;

} // namespace

write_result write_program(const char* name, std::span<const std::uint8_t> bytes) {
    std::string temp;
    std::FILE* f = nullptr;
    for (int i = 0; i < max_temp_tries && f == nullptr; ++i) {
        temp = std::string(name) + ".atkel" + std::to_string(i) + ".tmp";
        // "x": never opens a file that is already there.
        f = std::fopen(temp.c_str(), "wbx");
        if (f == nullptr && errno != EEXIST)
            break;
    }
    if (f == nullptr)
        return {write_status::open_failed, errno};
    int error = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        error = errno;
    if (std::fclose(f) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temp.c_str(), name) != 0)
        error = errno;
    if (error != 0) {
        std::remove(temp.c_str());
        return {write_status::write_failed, error};
    }
    return {write_status::written, 0};
}

} // namespace atkel
