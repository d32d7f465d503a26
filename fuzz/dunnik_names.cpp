// Any stored name through the Windows name mapping: the result is a plain file name in the
// working directory (no separator, drive, stream, device or refused character, no dot or blank
// at the end), valid UTF-8, and differs from the stored name only where it had to.
#include "common/host_names.hpp"
#include "common/utf.hpp"
#include "fuzz_target.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::u32string characters(std::string_view text) {
    std::u32string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const ulk::code_point cp = ulk::decode_utf8(text, pos);
        pos += cp.length;
        out.push_back(cp.value);
    }
    return out;
}

bool valid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const ulk::code_point cp = ulk::decode_utf8(text, pos);
        if (cp.value >= 0x80 && cp.length == 1)
            return false;
        pos += cp.length;
    }
    return true;
}

char32_t lower(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Windows' own test: the part before the first dot, blanks at its end dropped, in any case.
bool names_device(std::u32string name) {
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(), lower);
    static const std::vector<std::u32string> devices = [] {
        std::vector<std::u32string> d = {U"con", U"prn", U"aux", U"nul", U"conin$", U"conout$"};
        for (const char32_t n : U"0123456789\u00B9\u00B2\u00B3") {
            if (n != 0) {
                d.push_back(std::u32string(U"com") + n);
                d.push_back(std::u32string(U"lpt") + n);
            }
        }
        return d;
    }();
    return std::find(devices.begin(), devices.end(), name) != devices.end();
}

bool safe(const std::u32string& name) {
    for (const char32_t c : name) {
        if (c < 0x20 || std::u32string_view(U"/\\:<>\"|?*").find(c) != std::u32string_view::npos)
            return false;
    }
    if (!name.empty() && (name.back() == '.' || name.back() == ' '))
        return false;
    return !names_device(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A stored name ends at its 00, so it never holds one.
    const std::span<const std::uint8_t> bytes(data, size);
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    const std::string stored(bytes.begin(), end);
    const std::string host = ulk::windows_host_name(stored);
    if (!valid_utf8(host))
        std::abort();
    const std::u32string in = characters(stored);
    const std::u32string out = characters(host);
    if (!safe(out))
        std::abort();
    // Character for character the same or '_', but for one '_' put in at the end of a device
    // name's base (before the first dot), where the stored name must have named a device.
    std::u32string aligned = out;
    if (out.size() == in.size() + 1) {
        const std::size_t base_end = std::min(out.find('.'), out.size());
        if (base_end == 0 || out[base_end - 1] != '_')
            std::abort();
        aligned.erase(base_end - 1, 1);
        if (!names_device(in))
            std::abort();
    }
    if (aligned.size() != in.size())
        std::abort();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (aligned[i] != in[i] && aligned[i] != '_')
            std::abort();
    }
    // A safe name is its own host name, so a name already mapped stays as it is.
    if (ulk::windows_host_name(host) != host)
        std::abort();
    if (safe(in) && valid_utf8(stored) && host != stored)
        std::abort();
    return 0;
}
