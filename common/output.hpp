// For code that still writes to standard output on its own rather than through ulk::reporter:
// the error number of a failed flush is kept here, and the run's reporter takes it at the end.
#pragma once

#include <cerrno>
#include <cstdio>

namespace ulk {

inline int& stray_output_error() {
    static int error = 0;
    return error;
}

// Flushes out, remembering the error number of the first flush that failed.
inline void flush_output(std::FILE* out) {
    errno = 0;
    if (std::fflush(out) != 0 && stray_output_error() == 0)
        stray_output_error() = errno != 0 ? errno : EIO;
}

} // namespace ulk
