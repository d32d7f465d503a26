#include "ops.hpp"

#include "common/output.hpp"

#include "archive.hpp"
#include "names.hpp"
#include "stream.hpp"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dunnik {

namespace fs = std::filesystem;

namespace {

// Every message goes to standard error, with no program name in front.
// Names already printed are flushed first, so that a log taking both streams keeps the order.
[[gnu::format(printf, 1, 2)]] void report(const char* fmt, ...) {
    ulk::flush_output(stdout);
    std::va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
}

std::span<const std::uint8_t> as_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

} // namespace

void report_write_failure(const char* file, int error) {
    report("Couldn't write file '%s': %s\n", file, std::strerror(error));
}

namespace {

// A name on standard output, ended by a line feed; names may be of any length.
void print_name(std::string_view name) {
    std::fwrite(name.data(), 1, name.size(), stdout);
    std::fputc('\n', stdout);
}

// Our own blocks are the buffering; stdio's would only copy them once more, and without it a
// failed write shows at the call that made it.
std::FILE* open_file(const char* name, const char* mode) {
    std::FILE* f = std::fopen(name, mode);
    if (f)
        std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

// Closes f; 0, or the errno value of a failed close.
int close_file(std::FILE* f) {
    errno = 0;
    if (std::fclose(f) != 0)
        return errno != 0 ? errno : EIO;
    return 0;
}

// Creates a file of a new name in dir, for writing, and stores its name in path.
std::FILE* open_temporary(const fs::path& dir, std::string& path) {
    std::uint64_t seed = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        char leaf[32];
        std::snprintf(leaf, sizeof leaf, ".dunnik-%08x", static_cast<unsigned>(seed >> 32));
        path = (dir / leaf).string();
        // "x": never take over a file that is already there.
        if (std::FILE* f = open_file(path.c_str(), "wbx"))
            return f;
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

// Where create writes: a temporary file renamed over the archive at the end, or, for an
// archive that is a device or a pipe, the archive itself.
struct create_target {
    std::FILE* f = nullptr;
    std::string temp;    // empty when writing the archive directly
    fs::path final_path; // the file the temporary replaces (a symbolic link's target)
    bool keep_perms = false;
    fs::perms perms = fs::perms::none;
};

create_target open_for_create(const char* archive) {
    create_target t;
    const std::string_view name(archive);
    std::error_code ec;
    const fs::file_status st = fs::status(archive, ec);
    const bool exists = !ec && fs::exists(st);
    // A device, a pipe or a name that cannot be a file is written to (or fails) directly.
    if ((exists && !fs::is_regular_file(st)) || name.empty() || name.back() == '/') {
        t.f = open_file(archive, "wb");
        return t;
    }
    t.final_path = archive;
    if (fs::is_symlink(fs::symlink_status(archive, ec))) {
        const fs::path resolved = fs::weakly_canonical(archive, ec);
        if (!ec)
            t.final_path = resolved;
    }
    if (exists) {
        t.keep_perms = true;
        t.perms = st.permissions();
    }
    fs::path dir = t.final_path.parent_path();
    if (dir.empty())
        dir = ".";
    t.f = open_temporary(dir, t.temp);
    if (!t.f && (errno == EACCES || errno == EPERM)) {
        // No new file may be made beside the archive, but the archive itself may be writable.
        t.temp.clear();
        t.f = open_file(archive, "wb");
    }
    return t;
}

// Stores each of files as an entry through out, stopping at the first failed write. When
// self is given, a file that is that archive is refused.
void store_files(out_buffer& out, std::span<char* const> files, bool verbose, const char* self) {
    std::vector<std::uint8_t> block(block_size);
    for (const char* file : files) {
        if (verbose)
            print_name(file);
        std::FILE* in = open_file(file, "rb");
        if (!in) {
            report("Couldn't open file '%s' for reading!", file);
            continue;
        }
        std::error_code ec;
        if (self && fs::equivalent(file, self, ec)) {
            // Reading an archive while appending to it would never end.
            std::fclose(in);
            report("Couldn't add archive '%s' to itself!\n", file);
            continue;
        }
        file_source src(in, block);
        write_entry(out, as_bytes(stored_name(file)), src);
        std::fclose(in);
        if (out.error() != 0)
            return;
    }
}

} // namespace

int create_archive(const char* archive, std::span<char* const> files, bool verbose) {
    create_target t = open_for_create(archive);
    if (!t.f) {
        report("Couldn't open file '%s' for writing!", archive);
        return exit_ok;
    }
    file_sink sink(t.f);
    out_buffer out;
    out.attach(sink);
    start_archive(out);
    store_files(out, files, verbose, nullptr);
    int err = out.flush();
    const int close_err = close_file(t.f);
    if (err == 0)
        err = close_err;
    if (err == 0 && !t.temp.empty()) {
        std::error_code ec;
        if (t.keep_perms)
            fs::permissions(t.temp, t.perms, fs::perm_options::replace, ec);
        if (std::rename(t.temp.c_str(), t.final_path.c_str()) != 0)
            err = errno != 0 ? errno : EIO;
    }
    if (err == 0)
        return exit_ok;
    report_write_failure(archive, err);
    if (!t.temp.empty())
        std::remove(t.temp.c_str());
    return exit_write_failed;
}

int add_to_archive(const char* archive, std::span<char* const> files, bool verbose) {
    std::error_code ec;
    const fs::file_status st = fs::status(archive, ec);
    const bool existed = !ec && fs::exists(st);
    const bool regular = existed && fs::is_regular_file(st);
    const std::uintmax_t old_size = regular ? fs::file_size(archive, ec) : 0;
    const bool can_restore = !existed || (regular && !ec);

    std::FILE* f = open_file(archive, "ab");
    if (!f) {
        report("Couldn't open file '%s' for writing!", archive);
        return exit_ok;
    }
    file_sink sink(f);
    out_buffer out;
    out.attach(sink);
    store_files(out, files, verbose, archive);
    int err = out.flush();
    const int close_err = close_file(f);
    if (err == 0)
        err = close_err;
    if (err == 0)
        return exit_ok;
    report_write_failure(archive, err);
    if (can_restore) {
        if (!existed)
            std::remove(archive);
        else
            fs::resize_file(archive, old_size, ec);
    }
    return exit_write_failed;
}

int read_archive(const char* archive, bool list, bool verbose) {
    std::FILE* f = open_file(archive, "rb");
    if (!f) {
        report("File %s not found!\n", archive);
        return exit_ok;
    }
    std::vector<std::uint8_t> block(block_size);
    file_source src(f, block);
    in_buffer in(src);
    if (check_archive(in) == result::rejected) {
        report("Wrong Version!\n");
        std::fclose(f);
        return exit_ok;
    }
    int status = exit_ok;
    out_buffer out;
    std::string name;
    std::error_code ec;
    while (read_name(in, name) == result::complete) {
        const std::string host = extract_name(name);
        if (list || verbose)
            print_name(host);
        std::FILE* dest = nullptr;
        if (!list) {
            // An entry named like the archive would empty the archive while it is read.
            if (!fs::equivalent(host, archive, ec))
                dest = open_file(host.c_str(), "wb");
            if (!dest)
                report("Couldn't open output file %s !\n", host.c_str());
        }
        file_sink sink(dest);
        out.attach(sink);
        const result r = read_data(in, dest ? &out : nullptr);
        if (dest) {
            int err = out.flush();
            const int close_err = close_file(dest);
            if (err == 0)
                err = close_err;
            if (err != 0) {
                report_write_failure(host.c_str(), err);
                status = exit_write_failed;
            }
        }
        if (r == result::cut_short) {
            report("Unexpected end of file!\n");
            break;
        }
    }
    std::fclose(f);
    return status;
}
} // namespace dunnik
