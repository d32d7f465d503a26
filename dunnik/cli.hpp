// The archiver's command line: mode letters, the archive's name, the files to store.
#pragma once

#include <cstdio>
#include <span>

namespace dunnik {

// Runs the one operation that the words after the program's name ask for, or prints the usage
// text when they do not fit it. Returns the exit status.
[[nodiscard]] int run(std::span<const char* const> args, std::FILE* out, std::FILE* err);

} // namespace dunnik
