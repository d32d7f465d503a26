// lekta's command line: one file name, listed to standard output.
#pragma once

#include <span>

namespace lekta {

// lekta ends with status 0 after a listing, the usage text and the error message alike.
inline constexpr int exit_ok = 0;
// The listing could not be written to standard output.
inline constexpr int exit_output_failed = 1;

// Runs lekta over its command line (args[0] is the program's own name) and returns the exit
// status. Only the first argument is used; it is a file name even when it begins with "-".
[[nodiscard]] int main_routine(std::span<char* const> args);

} // namespace lekta
