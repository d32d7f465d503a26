// Writing the finished program to its file: all of it, or nothing and the old file kept.
#pragma once

#include <cstdint>
#include <span>

namespace atkel {

enum class write_status { written, open_failed, write_failed };

struct write_result {
    write_status status = write_status::written;
    int error = 0; // the error number of the failing call
};

// Writes bytes to a new file beside name and puts it in name's place only once it is whole;
// on failure name keeps what it held. Prints nothing.
[[nodiscard]] write_result write_program(const char* name, std::span<const std::uint8_t> bytes);

} // namespace atkel
