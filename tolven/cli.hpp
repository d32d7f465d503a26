// The relocator's command line: one walk over the words, options and file names in turn.
#pragma once

#include <cstdio>
#include <span>

namespace tolven {

// Walks the words after the program's name from left to right, relocating each file name as it
// comes with the options met before it; prints the usage text for no words, -h or -?. Returns
// the exit status.
[[nodiscard]] int run(std::span<const char* const> args, std::FILE* out, std::FILE* err);

} // namespace tolven
