#include "message.hpp"

#include "common/message.hpp"

#include <cstdarg>

namespace skavo {

void fail(std::FILE* out, std::FILE* err, const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    ulk::vreport_line(out, err, "skavo: ", fmt, ap);
    va_end(ap);
}

} // namespace skavo
