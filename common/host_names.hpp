// The names of files on the host and the names an archive stores for them. Host names and stored
// names differ in one character: ':' on the host is '/' in the archive. On Windows an entry is
// extracted under a name of its own (see extract_name in common/host.hpp).
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace ulk {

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

// The name, in UTF-8, under which Windows extracts an entry stored as stored: a plain file in
// the working directory, never a device, a stream or a path. The stored bytes are read as UTF-8,
// a byte outside any valid sequence as the character U+0080 to U+00FF of its value; each
// character Windows refuses in a name ('/', '\', ':', '<', '>', '"', '|', '?', '*' and the
// controls) becomes '_', as do dots and blanks at the end; a device name (CON, NUL, COM1, ...)
// before the first dot gets a '_' behind it. A name that is already safe stays as it is.
std::string windows_host_name(std::string_view stored);

} // namespace ulk
