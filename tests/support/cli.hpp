// Runs a built program in a scratch directory and captures what it writes; whole files read,
// written and listed.
#pragma once

#include "common/host.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

using bytes = std::vector<std::uint8_t>;

// Where the programs meet Windows' own rules: its names (no ':' in a file name) and its
// words for failed calls (opening a directory for reading is refused there).
inline constexpr bool on_windows = ulk::windows_build;

// Console text as the programs mean it: Windows ends each line written to standard output or
// standard error in CR LF, which is taken back to LF here; elsewhere text stays as it is.
inline std::string console_text(const std::string& text) {
    if (!on_windows)
        return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    }
    return out;
}

// The name dunnik extracts a stored "a/b" to: "a:b", or "a_b" on Windows.
inline std::string extracted_name(std::string name) {
    for (char& c : name) {
        if (c == '/')
            c = on_windows ? '_' : ':';
    }
    return name;
}

struct run_result {
    int status = -1; // exit status, or 128 + signal number when the program was killed
    std::string out;
    std::string err;
};

struct run_options {
    std::filesystem::path cwd; // empty: the current directory
    long max_open_files = -1;  // RLIMIT_NOFILE for the child; -1 leaves it
    std::string stdout_path;   // empty: captured; else standard output goes to this file
    std::string stdin_path;    // empty: standard input is empty; else it is read from this file
};

// Runs exe with args (not counting argv[0]) and returns its status and both output streams.
run_result run(const std::string& exe, const std::vector<std::string>& args,
               const run_options& opts = {});

// A fresh empty directory, removed when the object goes away.
class scratch_dir {
  public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes data to the file name inside the directory and returns its full path.
    std::string write(const std::string& name, const bytes& data) const;

  private:
    std::filesystem::path path_;
};

// Opens the file at p as std::fopen does with mode, the name passed as the system takes it.
std::FILE* open_file(const std::filesystem::path& p, const char* mode);

// The whole of the file at p; throws std::runtime_error when it cannot be read.
bytes read_file(const std::filesystem::path& p);
// Makes the file at p hold data; throws std::runtime_error when it cannot be written whole.
void write_file(const std::filesystem::path& p, const bytes& data);
// The names in the folder dir, sorted.
std::vector<std::string> listing(const std::filesystem::path& dir);
// n bytes that a run-length code cannot shrink, the same for the same seed.
bytes noise(std::size_t n, std::uint32_t seed = 12345);
inline std::string as_string(const bytes& b) {
    return std::string(b.begin(), b.end());
}
inline bytes as_bytes(const std::string& s) {
    return bytes(s.begin(), s.end());
}

} // namespace testsupport
