#include "messages.hpp"

#include "common/message.hpp"

#include <cstdarg>
#include <cstdio>

namespace tolven {

void error(const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    ulk::vreport_line(stdout, stderr, "tolven: ", fmt, ap);
    va_end(ap);
}

} // namespace tolven
