#include "messages.hpp"

#include "common/output.hpp"
#include "common/report.hpp"

#include <cstdarg>
#include <cstdio>

namespace tolven {

void error(const char* fmt, ...) {
    ulk::flush_output(stdout);
    std::va_list ap;
    va_start(ap, fmt);
    ulk::vwrite_line(stderr, "tolven: ", fmt, ap);
    va_end(ap);
}

} // namespace tolven
