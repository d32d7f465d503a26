// The mapping between host names and stored names, shared with the archiver: the one place
// where vekka reaches for it.
#pragma once

#include "dunnik/names.hpp"

#include <string>
#include <string_view>

namespace vekka {

// The name stored for a host file's last path part: every ':' becomes '/'.
inline std::string stored_name(std::string_view host) {
    return dunnik::stored_name(host);
}

// The host name under which a stored name is extracted on this system.
inline std::string extract_name(std::string_view stored) {
    return dunnik::extract_name(stored);
}

} // namespace vekka
