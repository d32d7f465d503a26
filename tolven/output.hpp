// Writing a result to the output file without ever leaving a damaged file behind.
#pragma once

#include "common/files.hpp"

#include <cstdint>
#include <span>

namespace tolven {

using write_status = ulk::write_status;

// Writes bytes to out_name through the file layer (ulk::write_whole_file) and reports a
// failure on standard error as "tolven: write '%s': %s\n".
[[nodiscard]] write_status write_output(const char* out_name, std::span<const std::uint8_t> bytes);

} // namespace tolven
