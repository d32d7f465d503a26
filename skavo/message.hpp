// Failure lines of the inspector: one line each, on the error stream, after the program name.
#pragma once

#include <cstdio>

namespace skavo {

// Writes "skavo: " and the formatted text to err in one piece, so that lines of programs
// sharing the stream do not mix.
[[gnu::format(printf, 2, 3)]] void fail(std::FILE* err, const char* fmt, ...);

} // namespace skavo
