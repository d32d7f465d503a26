// lekta's command line: one file name, listed to standard output.
#pragma once

#include <cstdio>
#include <span>

namespace lekta {

// Lists the file named by the first of the words after the program's name to out; the words
// after it are ignored, and it is a file name even when it begins with "-". The usage text and
// the error message go to out as well. Returns the exit status: ulk::exit_ok unless writing to
// out failed.
[[nodiscard]] int run(std::span<const char* const> args, std::FILE* out, std::FILE* err);

} // namespace lekta
