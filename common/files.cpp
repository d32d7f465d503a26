// What the file layer builds from its own parts alike on every system.
#include "common/files.hpp"

namespace ulk {

write_result write_whole_file(const char* name, std::span<const std::uint8_t> bytes) {
    replacement r = replacement::begin(name, false);
    if (!r.is_open())
        return {write_status::open_failed, r.error()};
    if (const int err = r.write(bytes))
        return {write_status::write_failed, err};
    if (const int err = r.commit())
        return {write_status::write_failed, err};
    return {write_status::written, 0};
}

} // namespace ulk
