#include "messages.hpp"

#include <cstdarg>
#include <cstdio>

namespace tolven {

void error(const char* fmt, ...) {
    // What standard output holds goes first, so a log taking both streams keeps the order.
    std::fflush(stdout);
    // One write per line where it fits, so lines of parallel runs do not interleave.
    char line[8192] = "tolven: ";
    constexpr std::size_t prefix = 8;
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(line + prefix, sizeof line - prefix, fmt, ap);
    va_end(ap);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof line - prefix) {
        std::fwrite(line, 1, prefix + static_cast<std::size_t>(n), stderr);
    } else {
        std::fputs("tolven: ", stderr);
        std::vfprintf(stderr, fmt, again);
    }
    va_end(again);
}

} // namespace tolven
