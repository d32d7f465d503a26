// vekka's entry point: the command line in, the exit status out.
#pragma once

#include <cstdio>
#include <span>

namespace vekka {

// Runs the command that the words after the program's name ask for; prints the usage line
// with status 2 when they do not fit. Returns the exit status.
[[nodiscard]] int run(std::span<const char* const> args, std::FILE* out, std::FILE* err);

} // namespace vekka
