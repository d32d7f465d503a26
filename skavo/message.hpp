// Failure lines of the inspector: one line each, on the error stream, after the program name.
#pragma once

#include <cstdio>

namespace skavo {

// Writes "skavo: " and the formatted text to err in one piece, so that lines of programs
// sharing the stream do not mix. Whatever out holds is flushed first, so that a log that
// merges both streams keeps the lines in the order they were written; out may be null.
[[gnu::format(printf, 3, 4)]] void fail(std::FILE* out, std::FILE* err, const char* fmt, ...);

} // namespace skavo
