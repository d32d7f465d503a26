#include "walk.hpp"

#include <algorithm>

namespace objfmt {

std::optional<std::size_t> name_end(std::span<const std::uint8_t> file, std::size_t at) {
    if (at >= file.size())
        return std::nullopt;
    const auto rest = file.subspan(at);
    const auto zero = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    if (zero == rest.end())
        return std::nullopt;
    return at + static_cast<std::size_t>(zero - rest.begin());
}

walk_result read_undef(std::span<const std::uint8_t> file, std::size_t at) {
    const auto count = byte_view(file).u16le_at(at);
    if (!count)
        return {at, true};
    at += 2;
    for (unsigned i = 0; i < *count; ++i) {
        const auto end = name_end(file, at);
        if (!end)
            return {at, true};
        at = *end + 1;
    }
    return {at, false};
}

} // namespace objfmt
