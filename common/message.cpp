#include "common/message.hpp"

#include "common/output.hpp"

#include <string>

namespace ulk {

void vreport_line(std::FILE* out, std::FILE* err, const char* prefix, const char* fmt,
                  std::va_list ap) {
    if (out)
        flush_output(out);
    std::va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    std::string line(prefix);
    if (n > 0) {
        const std::size_t start = line.size();
        const auto len = static_cast<std::size_t>(n);
        line.resize(start + len + 1);
        std::vsnprintf(line.data() + start, len + 1, fmt, again);
        line.resize(start + len);
    }
    va_end(again);
    std::fwrite(line.data(), 1, line.size(), err);
}

} // namespace ulk
