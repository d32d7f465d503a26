#include "message.hpp"

#include "common/output.hpp"

#include <cstdarg>
#include <string>

namespace skavo {

void fail(std::FILE* out, std::FILE* err, const char* fmt, ...) {
    if (out)
        ulk::flush_output(out);
    static constexpr char prefix[] = "skavo: ";
    constexpr std::size_t prefix_len = sizeof prefix - 1;
    std::va_list ap;
    va_start(ap, fmt);
    std::va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string line(prefix);
    if (n > 0) {
        const auto len = static_cast<std::size_t>(n);
        line.resize(prefix_len + len + 1);
        std::vsnprintf(line.data() + prefix_len, len + 1, fmt, again);
        line.resize(prefix_len + len);
    }
    va_end(again);
    std::fwrite(line.data(), 1, line.size(), err);
}

} // namespace skavo
