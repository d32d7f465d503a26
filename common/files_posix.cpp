// The file layer on POSIX systems. With ULK_POSIX_FALLBACK defined it uses POSIX calls alone;
// otherwise, on Linux, temporary files are unnamed (O_TMPFILE) until complete and locks are
// flock locks.
#include "common/files.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__) && !defined(ULK_POSIX_FALLBACK)
#define ULK_LINUX_CALLS 1
#include <sys/file.h>
#else
#define ULK_LINUX_CALLS 0
#endif

namespace ulk {

namespace {

constexpr std::size_t chunk = 64 * 1024;
// Links are followed at most this many times, as the system does; a longer chain is left to
// the open call to refuse.
constexpr int max_link_depth = 40;
constexpr int max_temp_tries = 100;

int fd_of(std::intptr_t h) {
    return static_cast<int>(h);
}

// errno, or EIO when a call failed without setting it.
int last_error() {
    return errno != 0 ? errno : EIO;
}

int open_retry(const char* name, int flags, mode_t mode = 0) {
    int fd;
    do
        fd = ::open(name, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes all n bytes at p, at offset `at` (or at the current position when at is negative);
// 0 or the errno value. Used by the signal handler too, so it calls nothing that is not
// async-signal-safe.
int write_all(int fd, const std::uint8_t* p, std::size_t n, off_t at = -1) {
    while (n > 0) {
        const std::size_t piece = n < SSIZE_MAX ? n : SSIZE_MAX;
        const ssize_t w = at < 0 ? ::write(fd, p, piece) : ::pwrite(fd, p, piece, at);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return w < 0 ? last_error() : EIO;
        const auto done = static_cast<std::size_t>(w);
        p += done;
        n -= done;
        if (at >= 0)
            at += static_cast<off_t>(done);
    }
    return 0;
}

// Reads until buf is full, the end of the file or an error, at offset `at` (or the current
// position when at is negative).
read_result read_full(int fd, std::span<std::uint8_t> buf, off_t at = -1) {
    read_result r{0, 0};
    while (r.count < buf.size()) {
        std::size_t want = buf.size() - r.count;
        if (want > SSIZE_MAX)
            want = SSIZE_MAX;
        std::uint8_t* p = buf.data() + r.count;
        const ssize_t n =
            at < 0 ? ::read(fd, p, want) : ::pread(fd, p, want, at + static_cast<off_t>(r.count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.error = last_error();
            break;
        }
        if (n == 0)
            break;
        r.count += static_cast<std::size_t>(n);
    }
    return r;
}

int close_fd(int fd) {
    if (fd < 0)
        return 0;
    // A close interrupted by a signal has still released the descriptor on Linux and most
    // other systems; retrying could close another file's.
    if (::close(fd) != 0 && errno != EINTR)
        return last_error();
    return 0;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The permission bits a plain open gives a new file: 0666 less the umask.
mode_t new_file_mode() {
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return 0666 & ~mask;
}

// ---- Locks ---------------------------------------------------------------------------

// Waits for an exclusive lock on fd; 0 or the errno value.
int lock_exclusive(int fd) {
#if ULK_LINUX_CALLS
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return last_error();
#else
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    while (::fcntl(fd, F_SETLKW, &fl) != 0)
        if (errno != EINTR)
            return last_error();
#endif
    return 0;
}

// ---- Signals -------------------------------------------------------------------------

constexpr int caught_signals[] = {SIGINT, SIGTERM, SIGHUP};

// What a signal must undo. Filled in by the objects while the signals are blocked or before
// the flag that enables each part is set, so that the handler sees a complete plan.
struct undo_plan {
    volatile std::sig_atomic_t unlink_temp = 0;
    char temp[PATH_MAX] = {};
    volatile std::sig_atomic_t remove_created = 0;
    char created[PATH_MAX] = {};
    volatile std::sig_atomic_t cut = 0;
    int cut_fd = -1;
    off_t cut_length = 0;
    volatile std::sig_atomic_t restore = 0;
    int restore_fd = -1;
    const std::uint8_t* kept = nullptr; // the old bytes in memory, or
    int kept_fd = -1;                   // in a file
    off_t kept_length = 0;
};

undo_plan plan;

// Puts the kept old bytes back over fd and cuts it to their length. Async-signal-safe.
int restore_bytes(int fd, const std::uint8_t* kept, int kept_fd, off_t length) {
    int err = 0;
    if (kept) {
        err = write_all(fd, kept, static_cast<std::size_t>(length), 0);
    } else {
        static std::uint8_t buf[chunk];
        for (off_t at = 0; at < length && err == 0;) {
            const read_result r = read_full(kept_fd, buf, at);
            if (r.error != 0 || r.count == 0) {
                err = r.error != 0 ? r.error : EIO;
                break;
            }
            err = write_all(fd, buf, r.count, at);
            at += static_cast<off_t>(r.count);
        }
    }
    if (::ftruncate(fd, length) != 0 && err == 0)
        err = last_error();
    return err;
}

void run_plan() {
    if (plan.unlink_temp)
        ::unlink(plan.temp);
    if (plan.remove_created)
        ::unlink(plan.created);
    if (plan.cut)
        (void)::ftruncate(plan.cut_fd, plan.cut_length);
    if (plan.restore)
        (void)restore_bytes(plan.restore_fd, plan.kept, plan.kept_fd, plan.kept_length);
}

extern "C" void on_signal(int sig) {
    run_plan();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// Holds back the caught signals while it lives: the steps it covers are done whole, and a
// signal that came meanwhile is handled after them.
class signal_block {
  public:
    signal_block() {
        sigset_t set;
        sigemptyset(&set);
        for (const int s : caught_signals)
            sigaddset(&set, s);
        ::sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~signal_block() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    signal_block(const signal_block&) = delete;
    signal_block& operator=(const signal_block&) = delete;

  private:
    sigset_t old_;
};

// Copies text into a plan's fixed buffer; false when it does not fit.
bool set_path(char (&buf)[PATH_MAX], const std::string& text) {
    if (text.size() >= PATH_MAX)
        return false;
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return true;
}

// ---- Names -----------------------------------------------------------------------------

// The file that name finally leads to, following symbolic links; name itself when the chain
// is too long or cannot be read (the open call then reports why).
std::string resolve_links(const std::string& name) {
    std::string p = name;
    for (int i = 0; i < max_link_depth; ++i) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1,
                           '\0');
        const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            return name;
        target.resize(static_cast<std::size_t>(n));
        if (target.front() == '/') {
            p = target;
        } else {
            const std::size_t slash = p.rfind('/');
            p = slash == std::string::npos ? target : p.substr(0, slash + 1) + target;
        }
    }
    return name;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// A new name for a temporary file in dir, different on every call.
std::string temp_name(const std::string& dir) {
    static unsigned long long state =
        static_cast<unsigned long long>(::getpid()) * 0x9E3779B97F4A7C15ull ^
        static_cast<unsigned long long>(std::time(nullptr));
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    char leaf[32];
    std::snprintf(leaf, sizeof leaf, ".ulk-%08llx.tmp", state >> 32);
    return dir + "/" + leaf;
}

// Errors that mean the directory does not let us make or rename a file there, as opposed to
// a file system that has failed.
bool refused(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

#if ULK_LINUX_CALLS
// Errors of an O_TMPFILE open that mean the file system or system lacks it.
bool no_unnamed_files(int err) {
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOENT;
}
#endif

} // namespace

// ---- Reading ----------------------------------------------------------------------------

input_file::input_file(input_file&& other) noexcept : native_(other.native_), error_(other.error_) {
    other.native_ = closed;
}

input_file& input_file::operator=(input_file&& other) noexcept {
    if (this != &other) {
        close_fd(fd_of(native_));
        native_ = other.native_;
        error_ = other.error_;
        other.native_ = closed;
    }
    return *this;
}

input_file::~input_file() {
    close_fd(fd_of(native_));
}

read_result input_file::read(std::span<std::uint8_t> buf) {
    if (!is_open())
        return {0, EBADF};
    return read_full(fd_of(native_), buf);
}

std::optional<std::uint64_t> input_file::size() const {
    struct stat st {};
    if (!is_open() || ::fstat(fd_of(native_), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

input_file open_input(const char* name) {
    input_file f;
    const int fd = open_retry(name, O_RDONLY | O_NOCTTY);
    if (fd < 0)
        f.error_ = last_error();
    else
        f.native_ = fd;
    return f;
}

// ---- Extraction --------------------------------------------------------------------------

output_file::output_file(output_file&& other) noexcept
    : native_(other.native_), error_(other.error_) {
    other.native_ = closed;
}

output_file& output_file::operator=(output_file&& other) noexcept {
    if (this != &other) {
        close_fd(fd_of(native_));
        native_ = other.native_;
        error_ = other.error_;
        other.native_ = closed;
    }
    return *this;
}

output_file::~output_file() {
    close_fd(fd_of(native_));
}

int output_file::write(std::span<const std::uint8_t> data) {
    if (!is_open())
        return EBADF;
    if (error_ == 0)
        error_ = write_all(fd_of(native_), data.data(), data.size());
    return error_;
}

int output_file::close() {
    const int err = close_fd(fd_of(native_));
    native_ = closed;
    if (error_ == 0)
        error_ = err;
    return error_;
}

output_file create_fresh(const char* name) {
    output_file f;
    // Looks at what the name holds without following a link or waiting for a pipe's reader.
    const int probe = open_retry(name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (probe >= 0) {
        struct stat st {};
        const bool regular = ::fstat(probe, &st) == 0 && S_ISREG(st.st_mode);
        close_fd(probe);
        if (!regular) {
            f.error_ = EEXIST;
            return f;
        }
        // A new file under the old name: other links to the old one keep their contents.
        if (::unlink(name) != 0 && errno != ENOENT) {
            f.error_ = last_error();
            return f;
        }
    } else if (errno != ENOENT) {
        f.error_ = last_error();
        return f;
    }
    const int fd = open_retry(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0666);
    if (fd < 0)
        f.error_ = last_error();
    else
        f.native_ = fd;
    return f;
}

// ---- Replacing and appending -----------------------------------------------------------

enum class write_mode {
    direct,   // a device or pipe, written as it is
    temp,     // a temporary file beside the target, renamed over it at the end
    in_place, // the target itself, its old bytes kept aside
    append    // the end of the target, cut back on failure
};

struct file_state {
    write_mode mode = write_mode::direct;
    int fd = -1;     // where the bytes go
    int old_fd = -1; // the existing target, locked, while a temporary file is written
    int error = 0;   // the first failure
    bool done = false;
    std::uint64_t pos = 0; // replace: bytes of new contents; append: the file's length
    std::string name;      // as given
    std::string target;    // the file the name leads to
    bool existed = false;
    struct stat old {}; // the existing target's status
    bool named = false; // temp: the temporary file has a name (in plan.temp)
    std::string temp;
    // in place: the old contents
    std::unique_ptr<std::uint8_t[]> kept;
    int kept_fd = -1;
    // append
    std::uint64_t old_length = 0;
    bool created = false;
    bool readable = true;
    int read_error = 0;
    std::uint64_t read_pos = 0;

    ~file_state();
    void discard();
    int start_in_place(int fd_rw);
    int keep_old_bytes(off_t length);
    int copy_in_place(int from);
    int finish_in_place();
    int commit_temp();
};

file_state::~file_state() {
    if (!done)
        discard();
    close_fd(kept_fd);
    close_fd(old_fd);
}

// Undoes what was written: the temporary file goes, old bytes come back, an appended end is
// cut off or a created file removed.
void file_state::discard() {
    signal_block hold;
    switch (mode) {
    case write_mode::direct:
        break;
    case write_mode::temp:
        if (named)
            ::unlink(temp.c_str());
        plan.unlink_temp = 0;
        break;
    case write_mode::in_place:
        if (fd >= 0)
            (void)restore_bytes(fd, kept.get(), kept_fd, old.st_size);
        plan.restore = 0;
        break;
    case write_mode::append:
        if (created) {
            // Only the file this run made, and only while the name still leads to it.
            struct stat now {
            }, mine{};
            if (::stat(target.c_str(), &now) == 0 && ::fstat(fd, &mine) == 0 &&
                same_file(now, mine))
                ::unlink(target.c_str());
        } else if (fd >= 0) {
            (void)::ftruncate(fd, static_cast<off_t>(old_length));
        }
        plan.remove_created = 0;
        plan.cut = 0;
        break;
    }
    close_fd(fd);
    fd = -1;
    done = true;
}

// Reads the target's old bytes into memory, or into an unnamed file under TMPDIR when memory
// is short; 0 or the errno value.
int file_state::keep_old_bytes(off_t length) {
    const auto n = static_cast<std::uint64_t>(length);
    if (n <= SIZE_MAX)
        kept.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n)]);
    if (kept) {
        const read_result r = read_full(fd, {kept.get(), static_cast<std::size_t>(n)}, 0);
        if (r.error != 0)
            return r.error;
        return r.count == n ? 0 : EIO;
    }
    const char* dir = std::getenv("TMPDIR");
    std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/ulk-keep-XXXXXX";
    kept_fd = ::mkstemp(tmpl.data());
    if (kept_fd < 0)
        return last_error();
    ::unlink(tmpl.c_str());
    static std::uint8_t buf[chunk];
    for (off_t at = 0; at < length;) {
        const read_result r = read_full(fd, buf, at);
        if (r.error != 0)
            return r.error;
        if (r.count == 0)
            return EIO;
        if (const int err = write_all(kept_fd, buf, r.count, at))
            return err;
        at += static_cast<off_t>(r.count);
    }
    return 0;
}

// Switches to writing the target itself through fd_rw (open for reading and writing), once its
// old bytes are kept; 0 or the errno value (fd_rw is then closed).
int file_state::start_in_place(int fd_rw) {
    fd = fd_rw;
    if (const int err = keep_old_bytes(old.st_size)) {
        close_fd(fd);
        fd = -1;
        return err;
    }
    signal_block hold;
    mode = write_mode::in_place;
    plan.restore_fd = fd;
    plan.kept = kept.get();
    plan.kept_fd = kept_fd;
    plan.kept_length = old.st_size;
    plan.restore = 1;
    return 0;
}

// Writes the new contents, read from `from`, over the target in place; 0 or the errno value,
// and then the old bytes are back.
int file_state::copy_in_place(int from) {
    const int rw = open_retry(target.c_str(), O_RDWR | O_NOCTTY);
    if (rw < 0) {
        close_fd(from);
        return last_error();
    }
    if (const int err = start_in_place(rw)) {
        close_fd(from);
        return err;
    }
    static std::uint8_t buf[chunk];
    int err = 0;
    for (std::uint64_t at = 0; at < pos && err == 0;) {
        const read_result r = read_full(from, buf, static_cast<off_t>(at));
        err = r.error != 0 ? r.error : r.count == 0 ? EIO : 0;
        if (err == 0)
            err = write_all(fd, buf, r.count, static_cast<off_t>(at));
        at += r.count;
    }
    close_fd(from);
    if (err != 0)
        return err;
    return finish_in_place();
}

// Cuts the target written in place to its new length and closes it; on failure the old bytes
// are put back first.
int file_state::finish_in_place() {
    int err = ::ftruncate(fd, static_cast<off_t>(pos)) != 0 ? last_error() : 0;
    if (err != 0)
        return err;
    signal_block hold;
    plan.restore = 0;
    err = close_fd(fd);
    fd = -1;
    done = true;
    return err;
}

// Gives the finished temporary file the old file's owner, group and permission bits, names it
// and renames it over the target; 0 or the errno value. Falls back to writing in place when
// the directory refuses the name or the rename.
int file_state::commit_temp() {
    if (::ftruncate(fd, static_cast<off_t>(pos)) != 0)
        return last_error();
    if (existed) {
        // Root may give the file its old owner; a user may keep a group of theirs.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return last_error();
    } else if (::fchmod(fd, new_file_mode()) != 0) {
        return last_error();
    }
    signal_block hold;
#if ULK_LINUX_CALLS
    if (!named) {
        // The unnamed file gets a name only now that it is complete.
        const std::string dir = directory_of(target);
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        int err = EEXIST;
        for (int i = 0; i < max_temp_tries && err == EEXIST; ++i) {
            temp = temp_name(dir);
            err = ::linkat(AT_FDCWD, self, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0
                      ? 0
                      : last_error();
        }
        if (err != 0) {
            if (!existed || !refused(err))
                return err;
            const int from = fd;
            fd = -1;
            mode = write_mode::direct;
            return copy_in_place(from);
        }
        named = true;
        plan.unlink_temp = set_path(plan.temp, temp) ? 1 : 0;
    }
#endif
    // A failure that the system reports only at close (as NFS may) is met on a duplicate, while
    // the file is still ours to read back.
    const int copy = ::dup(fd);
    if (copy < 0)
        return last_error();
    if (const int err = close_fd(copy))
        return err;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = last_error();
        if (!existed || !refused(err))
            return err;
        // The directory lets us make files but not replace this one (a sticky directory).
        ::unlink(temp.c_str());
        named = false;
        plan.unlink_temp = 0;
        const int from = fd;
        fd = -1;
        mode = write_mode::direct;
        return copy_in_place(from);
    }
    named = false;
    plan.unlink_temp = 0;
    done = true;
    close_fd(fd); // the new file is in place, whole
    fd = -1;
    return 0;
}

// ---- replacement ------------------------------------------------------------------------

replacement::replacement() : state_(std::make_unique<file_state>()) {}
replacement::replacement(replacement&& other) noexcept = default;
replacement& replacement::operator=(replacement&& other) noexcept = default;
replacement::~replacement() = default;

bool replacement::is_open() const {
    return state_ && state_->fd >= 0 && state_->error == 0;
}

int replacement::error() const {
    return state_ ? state_->error : EBADF;
}

std::uint64_t replacement::position() const {
    return state_ ? state_->pos : 0;
}

replacement replacement::begin(const char* name, bool lock) {
    arm_signal_cleanup();
    replacement r;
    file_state& s = *r.state_;
    s.name = name;
    // A name that ends in '/' or is empty can only be a directory or nothing: the open says so.
    const bool plain = s.name.empty() || s.name.back() == '/';
    for (;;) {
        s.target = plain ? s.name : resolve_links(s.name);
        struct stat st {};
        const bool exists = ::stat(s.target.c_str(), &st) == 0;
        if (!exists && errno != ENOENT) {
            s.error = last_error();
            return r;
        }
        if (plain || (exists && !S_ISREG(st.st_mode))) {
            s.mode = write_mode::direct;
            s.fd = open_retry(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0666);
            if (s.fd < 0)
                s.error = last_error();
            s.done = true; // nothing to undo
            return r;
        }
        if (!exists)
            break;
        // Write access to the old file is what a plain open would need.
        s.old_fd = open_retry(s.target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        if (s.old_fd < 0) {
            s.error = last_error();
            return r;
        }
        if (lock) {
            if (const int err = lock_exclusive(s.old_fd)) {
                s.error = err;
                return r;
            }
        }
        struct stat now {};
        if (::fstat(s.old_fd, &s.old) != 0) {
            s.error = last_error();
            return r;
        }
        // Another run may have renamed a new file over the name while we waited.
        if (::stat(s.target.c_str(), &now) == 0 && same_file(now, s.old) &&
            S_ISREG(s.old.st_mode)) {
            s.existed = true;
            break;
        }
        close_fd(s.old_fd);
        s.old_fd = -1;
    }

    const std::string dir = directory_of(s.target);
    s.mode = write_mode::temp;
    int err = 0;
    bool unnamed = false;
#if ULK_LINUX_CALLS
    // Naming the file later goes through /proc; without it, the file gets a name at once.
    if (::access("/proc/self/fd", X_OK) == 0) {
        s.fd = open_retry(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
        err = s.fd < 0 ? last_error() : 0;
        unnamed = s.fd >= 0 || !no_unnamed_files(err);
    }
#endif
    if (!unnamed) {
        signal_block hold;
        err = EEXIST;
        for (int i = 0; i < max_temp_tries && err == EEXIST; ++i) {
            s.temp = temp_name(dir);
            s.fd = open_retry(s.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY, 0600);
            err = s.fd < 0 ? last_error() : 0;
        }
        if (s.fd >= 0) {
            s.named = true;
            if (set_path(plan.temp, s.temp))
                plan.unlink_temp = 1;
        }
    }
    if (s.fd >= 0)
        return r;
    if (!s.existed || !refused(err)) {
        s.error = err;
        s.done = true;
        return r;
    }
    // The directory refuses a new file, but the old one may be written: in place.
    const int rw = open_retry(s.target.c_str(), O_RDWR | O_NOCTTY);
    if (rw < 0) {
        s.error = last_error();
        s.done = true;
        return r;
    }
    s.mode = write_mode::direct;
    if (const int e = s.start_in_place(rw)) {
        s.error = e;
        s.done = true;
    }
    return r;
}

int replacement::write(std::span<const std::uint8_t> data) {
    if (!state_ || state_->fd < 0)
        return state_ && state_->error != 0 ? state_->error : EBADF;
    file_state& s = *state_;
    if (s.error != 0)
        return s.error;
    const off_t at = s.mode == write_mode::direct ? -1 : static_cast<off_t>(s.pos);
    s.error = write_all(s.fd, data.data(), data.size(), at);
    if (s.error == 0)
        s.pos += data.size();
    return s.error;
}

int replacement::rewind(std::uint64_t to) {
    if (!state_ || state_->fd < 0)
        return EBADF;
    file_state& s = *state_;
    if (s.error != 0)
        return s.error;
    if (to > s.pos)
        return EINVAL;
    if (s.mode == write_mode::direct && ::lseek(s.fd, static_cast<off_t>(to), SEEK_SET) < 0) {
        s.error = last_error();
        return s.error;
    }
    s.pos = to;
    return 0;
}

int replacement::commit() {
    if (!state_)
        return EBADF;
    file_state& s = *state_;
    if (s.error == 0 && s.fd < 0)
        s.error = EBADF;
    if (s.error == 0) {
        switch (s.mode) {
        case write_mode::direct:
            s.error = close_fd(s.fd);
            s.fd = -1;
            s.done = true;
            break;
        case write_mode::temp:
            s.error = s.commit_temp();
            break;
        case write_mode::in_place:
            s.error = s.finish_in_place();
            break;
        case write_mode::append:
            s.error = EINVAL;
            break;
        }
    }
    if (s.error != 0 && !s.done)
        s.discard();
    // The lock on the old file is held until the new one is in place.
    close_fd(s.old_fd);
    s.old_fd = -1;
    return s.error;
}

// ---- appender ---------------------------------------------------------------------------

appender::appender() : state_(std::make_unique<file_state>()) {}
appender::appender(appender&& other) noexcept = default;
appender& appender::operator=(appender&& other) noexcept = default;
appender::~appender() = default;

bool appender::is_open() const {
    return state_ && state_->fd >= 0 && state_->error == 0;
}

int appender::error() const {
    return state_ ? state_->error : EBADF;
}

std::uint64_t appender::old_length() const {
    return state_ ? state_->old_length : 0;
}

std::uint64_t appender::position() const {
    return state_ ? state_->pos : 0;
}

appender appender::begin(const char* name) {
    arm_signal_cleanup();
    appender a;
    file_state& s = *a.state_;
    s.name = name;
    s.mode = write_mode::append;
    s.done = true; // nothing to undo until the file is ours
    for (;;) {
        s.target = resolve_links(s.name);
        struct stat st {};
        const bool exists = ::stat(s.target.c_str(), &st) == 0;
        if (!exists && errno != ENOENT) {
            s.error = last_error();
            return a;
        }
        if (exists && !S_ISREG(st.st_mode)) {
            // A device or pipe: appended to as it is, with nothing to cut back.
            s.fd = open_retry(name, O_WRONLY | O_APPEND | O_NOCTTY);
            if (s.fd < 0)
                s.error = last_error();
            s.readable = false;
            s.read_error = EBADF;
            return a;
        }
        if (exists) {
            s.fd = open_retry(s.target.c_str(), O_RDWR | O_APPEND | O_NOCTTY);
            if (s.fd < 0 && errno == EACCES) {
                // Writing alone is what a plain open for appending needs.
                s.read_error = EACCES;
                s.readable = false;
                s.fd = open_retry(s.target.c_str(), O_WRONLY | O_APPEND | O_NOCTTY);
            }
        } else {
            signal_block hold;
            s.fd =
                open_retry(s.target.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOCTTY, 0666);
            if (s.fd < 0 && errno == EEXIST)
                continue; // made by another run meanwhile: open that one
            if (s.fd >= 0) {
                s.created = true;
                if (set_path(plan.created, s.target))
                    plan.remove_created = 1;
            }
        }
        if (s.fd < 0) {
            s.error = last_error();
            return a;
        }
        if (const int err = lock_exclusive(s.fd)) {
            s.error = err;
            s.done = false;
            s.discard();
            return a;
        }
        // Another run may have removed the file, or renamed a new one over it, while we waited.
        struct stat now {
        }, mine{};
        if (::fstat(s.fd, &mine) == 0 && ::stat(s.target.c_str(), &now) == 0 &&
            same_file(now, mine)) {
            s.old_length = s.created ? 0 : static_cast<std::uint64_t>(mine.st_size);
            s.pos = s.old_length;
            break;
        }
        {
            signal_block hold;
            plan.remove_created = 0;
        }
        close_fd(s.fd);
        s.fd = -1;
        s.created = false;
        s.readable = true;
        s.read_error = 0;
    }
    s.done = false;
    if (!s.created) {
        signal_block hold;
        plan.cut_fd = s.fd;
        plan.cut_length = static_cast<off_t>(s.old_length);
        plan.cut = 1;
    }
    return a;
}

read_result appender::read_existing(std::span<std::uint8_t> buf) {
    if (!state_ || state_->fd < 0)
        return {0, EBADF};
    file_state& s = *state_;
    if (!s.readable)
        return {0, s.read_error};
    const std::uint64_t left = s.old_length - s.read_pos;
    if (buf.size() > left)
        buf = buf.first(static_cast<std::size_t>(left));
    const read_result r = read_full(s.fd, buf, static_cast<off_t>(s.read_pos));
    s.read_pos += r.count;
    return r;
}

int appender::write(std::span<const std::uint8_t> data) {
    if (!state_ || state_->fd < 0)
        return state_ && state_->error != 0 ? state_->error : EBADF;
    file_state& s = *state_;
    if (s.error != 0)
        return s.error;
    s.error = write_all(s.fd, data.data(), data.size());
    if (s.error == 0)
        s.pos += data.size();
    return s.error;
}

int appender::rewind(std::uint64_t to) {
    if (!state_ || state_->fd < 0)
        return EBADF;
    file_state& s = *state_;
    if (s.error != 0)
        return s.error;
    if (to < s.old_length || to > s.pos)
        return EINVAL;
    struct stat st {};
    if (::fstat(s.fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ::ftruncate(s.fd, static_cast<off_t>(to)) != 0) {
        s.error = last_error();
        return s.error;
    }
    s.pos = to;
    return 0;
}

int appender::commit() {
    if (!state_)
        return EBADF;
    file_state& s = *state_;
    if (s.error == 0 && s.fd < 0)
        s.error = EBADF;
    if (s.error == 0) {
        // Close a duplicate first: a failure the system reports only at close is still met
        // while the file can be cut back.
        const int copy = ::dup(s.fd);
        s.error = copy < 0 ? last_error() : close_fd(copy);
    }
    if (s.error != 0) {
        s.discard();
        return s.error;
    }
    signal_block hold;
    plan.cut = 0;
    plan.remove_created = 0;
    s.done = true;
    s.error = close_fd(s.fd);
    s.fd = -1;
    return s.error;
}

// ---- Signals ------------------------------------------------------------------------------

void arm_signal_cleanup() {
    static bool armed = false;
    if (armed)
        return;
    armed = true;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (const int s : caught_signals)
        sigaddset(&sa.sa_mask, s);
    for (const int s : caught_signals) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue; // ignored when we started (a background job's SIGINT): stays ignored
        ::sigaction(s, &sa, nullptr);
    }
}

} // namespace ulk
