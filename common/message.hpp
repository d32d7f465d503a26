// Failure lines: the program's name, the text, one write.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace ulk {

// Writes prefix and the formatted text to err in one piece, so that the lines of programs
// sharing the stream do not mix. Whatever out holds is flushed first, so that a log that
// merges both streams keeps the lines in the order they were written; out may be null.
[[gnu::format(printf, 4, 0)]] void vreport_line(std::FILE* out, std::FILE* err, const char* prefix,
                                                const char* fmt, std::va_list ap);

} // namespace ulk
