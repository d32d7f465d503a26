// What every program does with its command line before and beside its own options.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

namespace ulk {

// A program's entry point: the words after the program's name, standard output and standard
// error; returns the exit status.
using entry_point = int (*)(std::span<const char* const> args, std::FILE* out, std::FILE* err);

// The one place where the command line is taken from main: calls run with the words after the
// program's name (none when even that is missing), standard output and standard error.
int run_program(int argc, char** argv, entry_point run);

// The decimal conversion of command-line numbers: leading white space, an optional sign, digits
// up to the first other character; 0 without digits; clamped to the signed 32-bit range.
std::int32_t to_int32(const char* text);

} // namespace ulk
