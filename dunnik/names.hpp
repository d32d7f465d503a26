// Host names and stored names differ in one character: ':' on the host is '/' in the archive.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace dunnik {

// The name an entry stores for a file named host: every ':' becomes '/'.
inline std::string stored_name(std::string_view host) {
    std::string s(host);
    std::replace(s.begin(), s.end(), ':', '/');
    return s;
}

// The host name of an entry stored as stored: every '/' becomes ':', so the name never holds
// a directory part.
inline std::string host_name(std::string_view stored) {
    std::string s(stored);
    std::replace(s.begin(), s.end(), '/', ':');
    return s;
}

} // namespace dunnik
