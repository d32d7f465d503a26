#include "common/sink.hpp"

#include <cerrno>

namespace ulk {

int stream_sink::write(std::span<const std::uint8_t> data) {
    if (data.empty())
        return 0;
    // Cleared first, so that a failure the library gives no number for is not blamed on an
    // older one.
    errno = 0;
    if (std::fwrite(data.data(), 1, data.size(), &f_) != data.size())
        return errno != 0 ? errno : EIO;
    return 0;
}

int vector_sink::write(std::span<const std::uint8_t> data) {
    out_.insert(out_.end(), data.begin(), data.end());
    return 0;
}

int string_sink::write(std::span<const std::uint8_t> data) {
    text.append(data.begin(), data.end());
    return 0;
}

} // namespace ulk
