// The process runner on Windows: CreateProcessW with the standard streams in files of a
// scratch directory. The console streams of the programs end their lines in CR LF there; the
// captured text comes back with LF alone, so that the cases compare as on other systems.
#include "cli.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

fs::path path_of(const std::string& utf8) {
    return fs::path(wide(utf8));
}

std::string utf8_of(const fs::path& p) {
    const std::wstring& w = p.native();
    if (w.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

// One word of a command line, quoted so that the program's runtime gives it back unchanged.
void append_word(std::wstring& line, const std::wstring& word) {
    if (!line.empty())
        line += L' ';
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += word;
        return;
    }
    line += L'"';
    std::size_t slashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        line.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        line += c;
    }
    line.append(slashes * 2, L'\\');
    line += L'"';
}

HANDLE inheritable(const fs::path& p, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof sa;
    sa.bInheritHandle = TRUE;
    return CreateFileW(p.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

std::FILE* open_file(const fs::path& p, const char* mode) {
    const std::wstring wide_mode(mode, mode + std::strlen(mode));
    return _wfopen(p.c_str(), wide_mode.c_str());
}

scratch_dir::scratch_dir() {
    std::random_device seed;
    std::mt19937_64 gen(seed() ^ GetCurrentProcessId());
    for (int i = 0; i < 100; ++i) {
        char leaf[32];
        std::snprintf(leaf, sizeof leaf, "ulktest.%012llx",
                      static_cast<unsigned long long>(gen() & 0xFFFFFFFFFFFFull));
        const fs::path p = fs::temp_directory_path() / leaf;
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("no scratch directory");
}

scratch_dir::~scratch_dir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string scratch_dir::write(const std::string& name, const bytes& data) const {
    write_file(path_ / path_of(name), data);
    return utf8_of(path_ / path_of(name));
}

run_result run(const std::string& exe, const std::vector<std::string>& args,
               const run_options& opts) {
    if (opts.max_open_files >= 0)
        throw std::runtime_error("no limit on open files on Windows");
    scratch_dir cap;
    const fs::path out_path = opts.stdout_path.empty() ? cap / "stdout" : path_of(opts.stdout_path);
    const fs::path err_path = cap / "stderr";

    // The program's full name, so that the working directory given to it does not count.
    const std::wstring app = fs::absolute(path_of(exe)).wstring();
    std::wstring line;
    append_word(line, app);
    for (const auto& a : args)
        append_word(line, wide(a));

    const HANDLE in =
        inheritable(opts.stdin_path.empty() ? fs::path(L"NUL") : path_of(opts.stdin_path),
                    GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = inheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = inheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open the standard streams of " + exe);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    const std::wstring cwd = opts.cwd.empty() ? std::wstring() : opts.cwd.wstring();
    const BOOL started = CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, cwd.empty() ? nullptr : cwd.c_str(), &si, &pi);
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!started)
        throw std::runtime_error("cannot start " + exe);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    run_result r;
    r.status = static_cast<int>(code);
    if (opts.stdout_path.empty())
        r.out = console_text(as_string(read_file(out_path)));
    r.err = console_text(as_string(read_file(err_path)));
    return r;
}

} // namespace testsupport
