// Writing a result to the output file without ever leaving a damaged file behind.
#pragma once

#include <cstdint>
#include <span>

namespace tolven {

enum class write_status {
    written,     // every byte is in place
    open_failed, // the output file could not be opened or created; nothing changed
    write_failed // a write, close or rename failed; an existing regular file is unchanged
};

// Writes bytes to out_name and reports a failure on standard error as "tolven: write ...".
// A regular (or not yet existing) file is replaced through a temporary file in its directory,
// keeping its permission bits; a symbolic link's target is the file replaced; any other kind of
// file (a device, a pipe) is written directly.
[[nodiscard]] write_status write_output(const char* out_name, std::span<const std::uint8_t> bytes);

} // namespace tolven
