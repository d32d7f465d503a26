#include "common/host.hpp"

#include "common/files_sys.hpp"
#include "common/host_names.hpp"
#include "common/utf.hpp"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace {

// The start-up information msvcrt's command line parser takes; only the new mode matters.
struct startup_info {
    int new_mode;
};

} // namespace

// msvcrt's own parser of the UTF-16 command line; with expand set, it replaces each word
// holding '*' or '?' by the names that match, as the DOS runtime did.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expand,
                              startup_info* info);

namespace ulk {

std::filesystem::path host_path(const char* name) {
    return std::filesystem::path(sys::to_native(name));
}

void set_binary(std::FILE* f) {
    std::fflush(f);
    _setmode(_fileno(f), _O_BINARY);
}

void take_arguments(int& argc, char**& argv) {
    int n = 0;
    wchar_t** words = nullptr;
    wchar_t** env = nullptr;
    startup_info info{0};
    if (__wgetmainargs(&n, &words, &env, 1, &info) != 0 || n < 0 || !words)
        return;
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    texts.clear();
    for (int i = 0; i < n; ++i) {
        const std::wstring_view w(words[i]);
        texts.push_back(utf8_from_utf16(std::u16string(w.begin(), w.end())));
    }
    pointers.clear();
    for (auto& t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    argc = n;
    argv = pointers.data();
}

std::string_view directory_separators() {
    return "/\\:";
}

std::string extract_name(std::string_view stored) {
    return windows_host_name(stored);
}

} // namespace ulk
