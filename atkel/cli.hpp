// atkel's entry point: the command line read, the listing tokenised, the program written.
#pragma once

#include <cstdio>
#include <span>

namespace atkel {

// Exit statuses.
inline constexpr int exit_ok = 0;      // warnings alone still end well
inline constexpr int exit_failure = 1; // the text was wrong, or a read or write failed
inline constexpr int exit_usage = 2;   // the command line could not be used

// Runs atkel over the words after the program name: text, usage and version go to out (the
// program too, for "-o -" or the input "-"), messages to err. Returns the exit status.
[[nodiscard]] int run(std::span<const char* const> args, std::FILE* out, std::FILE* err);

} // namespace atkel
