// The fate of a program's buffered output: a failed write may surface at any flush, and the
// first failure's error number is kept so that the last report names the real cause.
#pragma once

#include <cerrno>
#include <cstdio>

namespace ulk {

inline int& first_output_error() {
    static int error = 0;
    return error;
}

// Flushes out, remembering the error number of the first flush that failed.
inline void flush_output(std::FILE* out) {
    errno = 0;
    if (std::fflush(out) != 0 && first_output_error() == 0)
        first_output_error() = errno != 0 ? errno : EIO;
}

// After the last write: 0 when everything written to out reached it, else an error number.
inline int output_error(std::FILE* out) {
    flush_output(out);
    if (std::ferror(out) == 0)
        return 0;
    return first_output_error() != 0 ? first_output_error() : EIO;
}

} // namespace ulk
