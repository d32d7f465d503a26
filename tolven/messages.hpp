// The relocator's message lines and exit statuses.
#pragma once

namespace tolven {

inline constexpr int exit_ok = 0;
// After "Oops, no more memory!" and after an output file that could not be written whole.
inline constexpr int exit_failure = 1;

// Writes "tolven: " and the formatted text to standard error, after standard output.
[[gnu::format(printf, 1, 2)]] void error(const char* fmt, ...);

} // namespace tolven
