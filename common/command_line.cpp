#include "common/command_line.hpp"

#include "common/host.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace ulk {

int run_program(int argc, char** argv, entry_point run, wildcards w) {
    ulk::take_arguments(argc, argv, w);
    std::span<const char* const> args;
    if (argc > 1)
        args = {argv + 1, static_cast<std::size_t>(argc - 1)};
    return run(args, stdout, stderr);
}

const char* option_value(const char* glued, std::span<const char* const> args, std::size_t& i) {
    if (*glued != '\0')
        return glued;
    if (i + 1 < args.size())
        return args[++i];
    return nullptr;
}

std::int32_t to_int32(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate the magnitude, stopping once it is past the range; the rest are still digits.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t mag = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (mag <= limit)
            mag = mag * 10 + (*p - '0');
    }
    if (negative)
        return static_cast<std::int32_t>(std::max(-mag, -limit));
    return static_cast<std::int32_t>(std::min(mag, limit - 1));
}

} // namespace ulk
