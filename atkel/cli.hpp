// atkel's entry point: the command line read, the listing tokenised, the program written.
#pragma once

#include <cstdio>
#include <span>

namespace atkel {

// Runs atkel over the words after the program name: text, usage and version go to out (the
// program too, for "-o -" or the input "-"), messages to err. Returns the exit status:
// ulk::exit_ok, also after warnings alone; ulk::exit_failure when the text was wrong or a read or
// write failed; ulk::exit_usage when the command line could not be used.
[[nodiscard]] int run(std::span<const char* const> args, std::FILE* out, std::FILE* err);

} // namespace atkel
