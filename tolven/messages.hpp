// The failure line of the output file's writer, which reports where a write fails.
#pragma once

namespace tolven {

// Writes "tolven: " and the formatted text to standard error, after standard output.
[[gnu::format(printf, 1, 2)]] void error(const char* fmt, ...);

} // namespace tolven
