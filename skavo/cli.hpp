// The inspector's command line: one walk over the words, options and file names in turn.
#pragma once

#include <cstdio>
#include <span>

namespace skavo {

// Exit statuses.
inline constexpr int exit_ok = 0;
// Standard output could not be written: the report is lost, so the caller must not take it.
inline constexpr int exit_output_failed = 1;

// Walks the words after the program name once, from left to right, reporting on each file
// name with the options met before it; prints the usage text for no words, -h or -?.
// Returns the exit status: exit_ok unless writing to out failed.
[[nodiscard]] int run(std::span<const char* const> words, std::FILE* out, std::FILE* err);

// The program's entry point: run over argv[1..] with standard output and standard error.
[[nodiscard]] int main_entry(int argc, const char* const* argv);

} // namespace skavo
