// The inspector's command line: one walk over the words, options and file names in turn.
#pragma once

#include <cstdio>
#include <span>

namespace skavo {

// Walks the words after the program's name once, from left to right, reporting on each file
// name with the options met before it; prints the usage text for no words, -h or -?. Returns
// the exit status: ulk::exit_ok unless writing to out failed.
[[nodiscard]] int run(std::span<const char* const> args, std::FILE* out, std::FILE* err);

} // namespace skavo
