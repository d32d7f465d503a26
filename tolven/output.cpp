#include "output.hpp"

#include "messages.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace tolven {

namespace fs = std::filesystem;

namespace {

// Links are followed at most this many times, as the system does; a longer chain is left to
// the open call to refuse.
constexpr int max_link_depth = 40;
// Temporary names tried before giving up on the directory.
constexpr int max_temp_tries = 100;

// The file that out_name finally names, following symbolic links; nothing when the chain of
// links is too long to follow.
std::optional<fs::path> resolve_links(const fs::path& out) {
    fs::path p = out;
    for (int i = 0; i < max_link_depth; ++i) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec)))
            return p;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            return p;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return std::nullopt;
}

// Writes all bytes to f and closes it; false (errno set) when any of that failed.
bool put_all(std::FILE* f, std::span<const std::uint8_t> bytes) {
    // Unbuffered: the whole result goes out in one write call.
    std::setvbuf(f, nullptr, _IONBF, 0);
    bool ok = true;
    int saved = 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        ok = false;
        saved = errno;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok)
        errno = saved;
    return ok;
}

// Creates a new, empty temporary file in dir; nullptr (errno set) when none can be made.
std::FILE* create_temp(const fs::path& dir, fs::path& name) {
    static unsigned counter = 0;
    const auto seed = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    for (int i = 0; i < max_temp_tries; ++i) {
        char leaf[48];
        std::snprintf(leaf, sizeof leaf, ".tolven-%llx-%x.tmp", seed, counter++);
        name = dir / leaf;
        // "x": fails rather than opening a file that already exists.
        std::FILE* f = std::fopen(name.c_str(), "wbx");
        if (f || errno != EEXIST)
            return f;
    }
    errno = EEXIST;
    return nullptr;
}

write_status write_direct(const char* out_name, std::span<const std::uint8_t> bytes) {
    std::FILE* f = std::fopen(out_name, "wb");
    if (!f) {
        error("write '%s': %s\n", out_name, std::strerror(errno));
        return write_status::open_failed;
    }
    if (!put_all(f, bytes)) {
        error("write '%s': %s\n", out_name, std::strerror(errno));
        return write_status::write_failed;
    }
    return write_status::written;
}

} // namespace

write_status write_output(const char* out_name, std::span<const std::uint8_t> bytes) {
    const std::optional<fs::path> resolved = resolve_links(out_name);
    if (*out_name == '\0' || !resolved)
        return write_direct(out_name, bytes); // the open call refuses these names
    const fs::path& target = *resolved;
    std::error_code ec;
    const fs::file_status st = fs::status(target, ec);
    const bool exists = fs::exists(st);
    if (exists && !fs::is_regular_file(st))
        return write_direct(out_name, bytes);

    if (exists) {
        // An existing file must be writable, as it would have to be to write over it.
        std::FILE* probe = std::fopen(target.c_str(), "r+b");
        if (!probe) {
            error("write '%s': %s\n", out_name, std::strerror(errno));
            return write_status::open_failed;
        }
        std::fclose(probe);
    }

    fs::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";
    fs::path temp;
    std::FILE* f = create_temp(dir, temp);
    if (!f) {
        error("write '%s': %s\n", out_name, std::strerror(errno));
        return write_status::open_failed;
    }
    const bool ok = put_all(f, bytes);
    const int saved = errno;
    if (ok && exists) {
        fs::permissions(temp, st.permissions(), fs::perm_options::replace, ec);
        if (ec) {
            error("write '%s': %s\n", out_name, ec.message().c_str());
            fs::remove(temp, ec);
            return write_status::write_failed;
        }
    }
    if (!ok) {
        error("write '%s': %s\n", out_name, std::strerror(saved));
        fs::remove(temp, ec);
        return write_status::write_failed;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        error("write '%s': %s\n", out_name, ec.message().c_str());
        fs::remove(temp, ec);
        return write_status::write_failed;
    }
    return write_status::written;
}

} // namespace tolven
