// What only POSIX systems give the tests: permission bits and inodes of names (links not
// followed), and a small file system of a run's own to fill up.
#pragma once

#include "cli.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace testsupport {

// The permission bits of the name p itself, 0 when there is none.
inline mode_t mode_of(const std::filesystem::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// The inode of the name p itself, 0 when there is none.
inline ino_t inode_of(const std::filesystem::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_ino;
}

// Runs the shell script, with "set -e" in force, in dir and in a mount namespace of its own
// (unshare -m) in which a tmpfs of `size` is mounted on dir/mnt; "$1" in the script is
// program. Nothing when this machine cannot give a run such a file system: no unshare, no
// CAP_SYS_ADMIN, a root that is not a mount point ("cannot change root filesystem propagation",
// as in a chroot), or a mount refused. The caller skips, or fails under CI=true.
inline std::optional<run_result> run_in_small_tmpfs(const std::filesystem::path& dir,
                                                    const std::string& size,
                                                    const std::string& script,
                                                    const std::string& program) {
    std::filesystem::create_directories(dir / "mnt");
    const std::string full =
        "set -e; mount -t tmpfs -o size=" + size + " tmpfs mnt || exit 99; " + script;
    run_options opts;
    opts.cwd = dir;
    run_result r = run("/usr/bin/unshare", {"-m", "sh", "-c", full, "sh", program}, opts);
    if (r.status == 99 || r.status == 126 || r.status == 127 ||
        r.err.find("unshare:") != std::string::npos)
        return std::nullopt;
    return r;
}

} // namespace testsupport
