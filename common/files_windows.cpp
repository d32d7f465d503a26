// The file layer on Windows. Names arrive in UTF-8 and reach the system in UTF-16. A new file
// is created with CREATE_NEW, so a temporary file never takes over an existing one; it is
// moved over the old file with MoveFileExW, which replaces. Writers of one file take turns
// through LockFileEx on a byte far past any end of file, so that readers are never held up.
// A console control handler (Ctrl-C, Ctrl-Break, closing the console, logoff, shutdown) undoes
// the work in progress as the POSIX version's signal handler does.
#include "common/files.hpp"

#include "common/utf.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace ulk {

namespace {

constexpr DWORD chunk = 64 * 1024;
constexpr int max_temp_tries = 100;
// A rename or delete meets a file that an indexer or a virus scanner holds open for a moment;
// so many tries, so many milliseconds apart, before that counts as a failure.
constexpr int busy_tries = 20;
constexpr DWORD busy_wait_ms = 50;
// The byte the writers lock: far past the end of any file, so that the lock, which Windows
// enforces on reads and writes of the bytes it covers, holds up no reader.
constexpr DWORD lock_offset_high = 0x7FFFFFFF;
constexpr DWORD lock_offset_low = 0xFFFFFFF0;

HANDLE handle_of(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

std::intptr_t native_of(HANDLE h) {
    return reinterpret_cast<std::intptr_t>(h);
}

// The errno value that says what a Windows error code says.
int errno_of(DWORD code) {
    switch (code) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_DIRECTORY:
        return EINVAL;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    default:
        return EIO;
    }
}

int last_error() {
    return errno_of(GetLastError());
}

// Whether code is one of the errors of a file that another program holds open for a moment.
bool busy(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED ||
           code == ERROR_LOCK_VIOLATION;
}

std::wstring wide(const std::string& name) {
    const std::u16string u = utf16_from_utf8(name);
    return std::wstring(u.begin(), u.end());
}

HANDLE open_handle(const std::wstring& name, DWORD access, DWORD disposition,
                   DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, flags, nullptr);
}

int close_handle(HANDLE h) {
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    return CloseHandle(h) ? 0 : last_error();
}

OVERLAPPED at_offset(std::uint64_t at) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    ov.OffsetHigh = static_cast<DWORD>(at >> 32);
    return ov;
}

// Writes all n bytes at p, at offset `at` (or at the current position when at is negative);
// 0 or the errno value.
int write_all(HANDLE h, const std::uint8_t* p, std::size_t n, std::int64_t at = -1) {
    while (n > 0) {
        const DWORD piece = n < chunk ? static_cast<DWORD>(n) : chunk;
        DWORD done = 0;
        OVERLAPPED ov = at_offset(static_cast<std::uint64_t>(at < 0 ? 0 : at));
        if (!WriteFile(h, p, piece, &done, at < 0 ? nullptr : &ov))
            return last_error();
        if (done == 0)
            return EIO;
        p += done;
        n -= done;
        if (at >= 0)
            at += done;
    }
    return 0;
}

// Reads until buf is full, the end of the file or an error, at offset `at` (or the current
// position when at is negative). A pipe whose writer has gone is at its end.
read_result read_full(HANDLE h, std::span<std::uint8_t> buf, std::int64_t at = -1) {
    read_result r{0, 0};
    while (r.count < buf.size()) {
        const std::size_t left = buf.size() - r.count;
        const DWORD want = left < chunk ? static_cast<DWORD>(left) : chunk;
        DWORD got = 0;
        OVERLAPPED ov = at_offset(static_cast<std::uint64_t>(at < 0 ? 0 : at) + r.count);
        if (!ReadFile(h, buf.data() + r.count, want, &got, at < 0 ? nullptr : &ov)) {
            const DWORD code = GetLastError();
            if (code != ERROR_HANDLE_EOF && code != ERROR_BROKEN_PIPE)
                r.error = errno_of(code);
            break;
        }
        if (got == 0)
            break;
        r.count += got;
    }
    return r;
}

int set_length(HANDLE h, std::uint64_t length) {
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    return SetFileInformationByHandle(h, FileEndOfFileInfo, &info, sizeof info) ? 0 : last_error();
}

bool is_disk_file(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
    return GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the name now leads to the file open as h.
bool still_named(const std::wstring& name, HANDLE h) {
    BY_HANDLE_FILE_INFORMATION mine{}, now{};
    if (!GetFileInformationByHandle(h, &mine))
        return false;
    const HANDLE other = open_handle(name, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    const bool same = GetFileInformationByHandle(other, &now) && same_file(mine, now);
    CloseHandle(other);
    return same;
}

int lock_writers(HANDLE h) {
    OVERLAPPED ov{};
    ov.Offset = lock_offset_low;
    ov.OffsetHigh = lock_offset_high;
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &ov) ? 0 : last_error();
}

// The file that a symbolic link (or other name-changing reparse point) finally leads to, so
// that the link stays a link; name itself otherwise or when that cannot be told.
std::wstring resolve_links(const std::wstring& name) {
    const DWORD attrs = GetFileAttributesW(name.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return name;
    const HANDLE h = open_handle(name, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (h == INVALID_HANDLE_VALUE)
        return name;
    std::wstring path(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), 0);
    if (n >= path.size()) {
        path.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), 0);
    }
    CloseHandle(h);
    if (n == 0 || n >= path.size())
        return name;
    path.resize(n);
    return path;
}

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

std::wstring directory_of(const std::wstring& path) {
    std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos) {
        // "c:name" is name in drive c's working directory.
        if (path.size() >= 2 && path[1] == L':')
            return path.substr(0, 2);
        return L".";
    }
    while (cut > 0 && is_separator(path[cut - 1]))
        --cut;
    if (cut == 0 || (cut == 2 && path[1] == L':'))
        return path.substr(0, cut + 1); // the root itself
    return path.substr(0, cut);
}

std::wstring temp_name(const std::wstring& dir) {
    static unsigned long long state =
        static_cast<unsigned long long>(GetCurrentProcessId()) * 0x9E3779B97F4A7C15ull ^
        static_cast<unsigned long long>(GetTickCount64());
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    wchar_t leaf[32];
    std::swprintf(leaf, 32, L".ulk-%08llx.tmp", state >> 32);
    std::wstring out = dir;
    if (!out.empty() && !is_separator(out.back()) && out.back() != L':')
        out += L'\\';
    return out + leaf;
}

// Errors that mean the directory does not let us make or rename a file there.
bool refused(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

// ---- Undo on Ctrl-C ----------------------------------------------------------------------

struct undo_entry;

// The work in progress that a console event must undo. The handler runs on a thread of its
// own: it takes the guard, which every change to the files below holds as well, undoes, and
// ends the process without letting go, so that no write of the main thread comes after.
CRITICAL_SECTION guard;
std::vector<undo_entry*>* active = nullptr;

struct undo_entry {
    virtual void undo() = 0;

  protected:
    ~undo_entry() = default;
};

class hold_guard {
  public:
    hold_guard() { EnterCriticalSection(&guard); }
    ~hold_guard() { LeaveCriticalSection(&guard); }
    hold_guard(const hold_guard&) = delete;
    hold_guard& operator=(const hold_guard&) = delete;
};

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    EnterCriticalSection(&guard);
    if (active) {
        for (undo_entry* e : *active)
            e->undo();
    }
    // What Windows' own handler gives a program ended by Ctrl-C.
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

void track(undo_entry* e) {
    hold_guard hold;
    if (!active)
        active = new std::vector<undo_entry*>();
    active->push_back(e);
}

void untrack(undo_entry* e) {
    hold_guard hold;
    if (!active)
        return;
    for (auto it = active->begin(); it != active->end(); ++it) {
        if (*it == e) {
            active->erase(it);
            break;
        }
    }
}

// Starts the guard before anything else of the program runs.
struct guard_setup {
    guard_setup() { InitializeCriticalSection(&guard); }
} setup;

} // namespace

// ---- Reading ----------------------------------------------------------------------------

input_file::input_file(input_file&& other) noexcept : native_(other.native_), error_(other.error_) {
    other.native_ = closed;
}

input_file& input_file::operator=(input_file&& other) noexcept {
    if (this != &other) {
        if (is_open())
            close_handle(handle_of(native_));
        native_ = other.native_;
        error_ = other.error_;
        other.native_ = closed;
    }
    return *this;
}

input_file::~input_file() {
    if (is_open())
        close_handle(handle_of(native_));
}

read_result input_file::read(std::span<std::uint8_t> buf) {
    if (!is_open())
        return {0, EBADF};
    return read_full(handle_of(native_), buf);
}

std::optional<std::uint64_t> input_file::size() const {
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER n{};
    if (!is_open() || !is_disk_file(handle_of(native_), info) ||
        !GetFileSizeEx(handle_of(native_), &n))
        return std::nullopt;
    return static_cast<std::uint64_t>(n.QuadPart);
}

input_file open_input(const char* name) {
    input_file f;
    const std::wstring w = wide(name);
    const DWORD attrs = GetFileAttributesW(w.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        f.error_ = EISDIR;
        return f;
    }
    const HANDLE h = open_handle(w, GENERIC_READ, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE)
        f.error_ = last_error();
    else
        f.native_ = native_of(h);
    return f;
}

// ---- Extraction --------------------------------------------------------------------------

output_file::output_file(output_file&& other) noexcept
    : native_(other.native_), error_(other.error_) {
    other.native_ = closed;
}

output_file& output_file::operator=(output_file&& other) noexcept {
    if (this != &other) {
        if (is_open())
            close_handle(handle_of(native_));
        native_ = other.native_;
        error_ = other.error_;
        other.native_ = closed;
    }
    return *this;
}

output_file::~output_file() {
    if (is_open())
        close_handle(handle_of(native_));
}

int output_file::write(std::span<const std::uint8_t> data) {
    if (!is_open())
        return EBADF;
    if (error_ == 0)
        error_ = write_all(handle_of(native_), data.data(), data.size());
    return error_;
}

int output_file::close() {
    const int err = is_open() ? close_handle(handle_of(native_)) : 0;
    native_ = closed;
    if (error_ == 0)
        error_ = err;
    return error_;
}

output_file create_fresh(const char* name) {
    output_file f;
    const std::wstring w = wide(name);
    // Looks at what the name holds without following a link.
    const HANDLE probe =
        open_handle(w, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
    if (probe != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info{};
        const bool regular = is_disk_file(probe, info) &&
                             (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        CloseHandle(probe);
        if (!regular) {
            f.error_ = EEXIST;
            return f;
        }
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
            f.error_ = EACCES;
            return f;
        }
        // A new file under the old name: other links to the old one keep their contents.
        bool gone = false;
        for (int i = 0; i < busy_tries && !gone; ++i) {
            gone = DeleteFileW(w.c_str()) != 0;
            if (!gone && GetLastError() == ERROR_FILE_NOT_FOUND)
                gone = true;
            else if (!gone && !busy(GetLastError()))
                break;
            else if (!gone)
                Sleep(busy_wait_ms);
        }
        if (!gone) {
            f.error_ = last_error();
            return f;
        }
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        f.error_ = last_error();
        return f;
    }
    const HANDLE h = open_handle(w, GENERIC_WRITE, CREATE_NEW);
    if (h == INVALID_HANDLE_VALUE)
        f.error_ = last_error();
    else
        f.native_ = native_of(h);
    return f;
}

// ---- Replacing and appending -----------------------------------------------------------

enum class write_mode {
    direct,   // a device or pipe, written as it is
    temp,     // a temporary file beside the target, moved over it at the end
    in_place, // the target itself, its old bytes kept aside
    append    // the end of the target, cut back on failure
};

struct file_state final : undo_entry {
    write_mode mode = write_mode::direct;
    HANDLE h = INVALID_HANDLE_VALUE; // where the bytes go
    HANDLE old_h =
        INVALID_HANDLE_VALUE; // the existing target, locked, while a temporary is written
    int error = 0;
    bool done = false;
    bool tracked = false;
    std::uint64_t pos = 0;
    std::wstring target;
    bool existed = false;
    DWORD old_attrs = 0;
    std::wstring temp;
    std::unique_ptr<std::uint8_t[]> kept; // in place: the old contents
    std::size_t kept_length = 0;
    // append
    std::uint64_t old_length = 0;
    bool created = false;
    bool readable = true;
    int read_error = 0;
    std::uint64_t read_pos = 0;

    file_state() = default;
    file_state(const file_state&) = delete;
    file_state& operator=(const file_state&) = delete;
    ~file_state();
    void undo() override;
    void discard();
    void start_tracking();
    int start_in_place(HANDLE rw);
    int finish_in_place();
    int commit_temp();
};

file_state::~file_state() {
    if (!done)
        discard();
    if (tracked)
        untrack(this);
    close_handle(old_h);
    close_handle(h);
}

void file_state::start_tracking() {
    if (!tracked) {
        track(this);
        tracked = true;
    }
}

// Undoes what was written; the caller holds the guard.
void file_state::undo() {
    if (done)
        return;
    switch (mode) {
    case write_mode::direct:
        break;
    case write_mode::temp:
        if (!temp.empty()) {
            // The handle lets others delete, so the name goes now and the file with the handle.
            DeleteFileW(temp.c_str());
            temp.clear();
        }
        break;
    case write_mode::in_place:
        if (h != INVALID_HANDLE_VALUE) {
            (void)write_all(h, kept.get(), kept_length, 0);
            (void)set_length(h, kept_length);
        }
        break;
    case write_mode::append:
        if (created) {
            // Only the file this run made: the handle itself marks it for deletion.
            FILE_DISPOSITION_INFO gone{TRUE};
            if (!SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone))
                DeleteFileW(target.c_str());
        } else if (h != INVALID_HANDLE_VALUE) {
            (void)set_length(h, old_length);
        }
        break;
    }
    done = true;
}

void file_state::discard() {
    hold_guard hold;
    undo();
    close_handle(h);
    h = INVALID_HANDLE_VALUE;
}

// Switches to writing the target itself through rw (open for reading and writing), once its
// old bytes are kept; 0 or the errno value (rw is then closed).
int file_state::start_in_place(HANDLE rw) {
    LARGE_INTEGER n{};
    if (!GetFileSizeEx(rw, &n)) {
        const int err = last_error();
        CloseHandle(rw);
        return err;
    }
    const auto length = static_cast<std::uint64_t>(n.QuadPart);
    if (length <= SIZE_MAX)
        kept.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(length)]);
    if (!kept) {
        CloseHandle(rw);
        return ENOMEM;
    }
    kept_length = static_cast<std::size_t>(length);
    const read_result r = read_full(rw, {kept.get(), kept_length}, 0);
    if (r.error != 0 || r.count != kept_length) {
        CloseHandle(rw);
        return r.error != 0 ? r.error : EIO;
    }
    hold_guard hold;
    h = rw;
    mode = write_mode::in_place;
    done = false;
    start_tracking();
    return 0;
}

int file_state::finish_in_place() {
    hold_guard hold;
    if (const int err = set_length(h, pos))
        return err;
    done = true;
    const int err = close_handle(h);
    h = INVALID_HANDLE_VALUE;
    return err;
}

// Moves the finished temporary file over the target; 0 or the errno value.
int file_state::commit_temp() {
    hold_guard hold;
    if (const int err = set_length(h, pos))
        return err;
    // The new file keeps the old one's attributes, as far as a writable file can have them.
    const int close_err = close_handle(h);
    h = INVALID_HANDLE_VALUE;
    if (close_err != 0)
        return close_err;
    if (existed)
        SetFileAttributesW(temp.c_str(), old_attrs == 0 ? FILE_ATTRIBUTE_NORMAL : old_attrs);
    // The lock on the old file ends here: Windows moves nothing over a file that is open.
    close_handle(old_h);
    old_h = INVALID_HANDLE_VALUE;
    DWORD code = ERROR_SUCCESS;
    for (int i = 0; i < busy_tries; ++i) {
        if (MoveFileExW(temp.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            code = ERROR_SUCCESS;
            break;
        }
        code = GetLastError();
        if (!busy(code))
            break;
        Sleep(busy_wait_ms);
    }
    if (code != ERROR_SUCCESS)
        return errno_of(code);
    temp.clear();
    done = true;
    return 0;
}

// ---- replacement ------------------------------------------------------------------------

replacement::replacement() : state_(std::make_unique<file_state>()) {}
replacement::replacement(replacement&& other) noexcept = default;
replacement& replacement::operator=(replacement&& other) noexcept = default;
replacement::~replacement() = default;

bool replacement::is_open() const {
    return state_ && state_->h != INVALID_HANDLE_VALUE && state_->error == 0;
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
    s.done = true; // nothing to undo until there is something
    const std::wstring w = wide(name);
    const bool plain = w.empty() || is_separator(w.back());
    for (;;) {
        s.target = plain ? w : resolve_links(w);
        const DWORD attrs = GetFileAttributesW(s.target.c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            s.error = EISDIR;
            return r;
        }
        // Write access to the old file is what a plain open would need; a device or a pipe
        // (or a name that only a plain open can judge) is written as it is.
        HANDLE old = INVALID_HANDLE_VALUE;
        if (!plain) {
            old = open_handle(s.target, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
            if (old == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
                old = open_handle(s.target, GENERIC_WRITE, OPEN_EXISTING);
            if (old == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
                break;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (old == INVALID_HANDLE_VALUE || !is_disk_file(old, info)) {
            close_handle(old);
            s.mode = write_mode::direct;
            s.h = open_handle(w, GENERIC_WRITE, plain ? CREATE_ALWAYS : OPEN_ALWAYS);
            if (s.h == INVALID_HANDLE_VALUE)
                s.error = last_error();
            else if (GetFileType(s.h) == FILE_TYPE_DISK)
                (void)set_length(s.h, 0);
            return r;
        }
        s.old_h = old;
        if (lock) {
            if (const int err = lock_writers(s.old_h)) {
                s.error = err;
                return r;
            }
        }
        // Another run may have moved a new file over the name while we waited.
        if (still_named(s.target, s.old_h)) {
            s.existed = true;
            s.old_attrs = info.dwFileAttributes &
                          (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
            break;
        }
        close_handle(s.old_h);
        s.old_h = INVALID_HANDLE_VALUE;
    }

    const std::wstring dir = directory_of(s.target);
    int err = EEXIST;
    {
        hold_guard hold;
        for (int i = 0; i < max_temp_tries && err == EEXIST; ++i) {
            s.temp = temp_name(dir);
            // CREATE_NEW: never an existing file. Others may delete it, so that a console event
            // can remove it while this thread still holds it.
            s.h = CreateFileW(s.temp.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
            err = s.h == INVALID_HANDLE_VALUE ? last_error() : 0;
        }
        if (s.h != INVALID_HANDLE_VALUE) {
            s.mode = write_mode::temp;
            s.done = false;
            s.start_tracking();
            return r;
        }
        s.temp.clear();
    }
    if (!s.existed || !refused(err)) {
        s.error = err;
        return r;
    }
    // The directory refuses a new file, but the old one may be written: in place.
    const HANDLE rw = s.old_h;
    s.old_h = INVALID_HANDLE_VALUE;
    if (const int e = s.start_in_place(rw))
        s.error = e;
    return r;
}

int replacement::write(std::span<const std::uint8_t> data) {
    if (!state_ || state_->h == INVALID_HANDLE_VALUE)
        return state_ && state_->error != 0 ? state_->error : EBADF;
    file_state& s = *state_;
    if (s.error != 0)
        return s.error;
    hold_guard hold;
    const std::int64_t at = s.mode == write_mode::direct ? -1 : static_cast<std::int64_t>(s.pos);
    s.error = write_all(s.h, data.data(), data.size(), at);
    if (s.error == 0)
        s.pos += data.size();
    return s.error;
}

int replacement::rewind(std::uint64_t to) {
    if (!state_ || state_->h == INVALID_HANDLE_VALUE)
        return EBADF;
    file_state& s = *state_;
    if (s.error != 0)
        return s.error;
    if (to > s.pos)
        return EINVAL;
    if (s.mode == write_mode::direct) {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(to);
        if (!SetFilePointerEx(s.h, at, nullptr, FILE_BEGIN)) {
            s.error = last_error();
            return s.error;
        }
    }
    s.pos = to;
    return 0;
}

int replacement::commit() {
    if (!state_)
        return EBADF;
    file_state& s = *state_;
    if (s.error == 0 && s.h == INVALID_HANDLE_VALUE)
        s.error = EBADF;
    if (s.error == 0) {
        switch (s.mode) {
        case write_mode::direct:
            s.error = close_handle(s.h);
            s.h = INVALID_HANDLE_VALUE;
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
    close_handle(s.old_h);
    s.old_h = INVALID_HANDLE_VALUE;
    return s.error;
}

// ---- appender ---------------------------------------------------------------------------

appender::appender() : state_(std::make_unique<file_state>()) {}
appender::appender(appender&& other) noexcept = default;
appender& appender::operator=(appender&& other) noexcept = default;
appender::~appender() = default;

bool appender::is_open() const {
    return state_ && state_->h != INVALID_HANDLE_VALUE && state_->error == 0;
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
    s.mode = write_mode::append;
    s.done = true;
    const std::wstring w = wide(name);
    for (;;) {
        s.target = resolve_links(w);
        const DWORD attrs = GetFileAttributesW(s.target.c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            s.error = EISDIR;
            return a;
        }
        {
            hold_guard hold;
            s.h = open_handle(s.target, GENERIC_READ | GENERIC_WRITE | DELETE, OPEN_ALWAYS);
            if (s.h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
                // Writing alone is what a plain open for appending needs.
                s.readable = false;
                s.read_error = EACCES;
                s.h = open_handle(s.target, GENERIC_WRITE, OPEN_ALWAYS);
            }
            if (s.h == INVALID_HANDLE_VALUE) {
                s.error = last_error();
                return a;
            }
            s.created = GetLastError() != ERROR_ALREADY_EXISTS;
            if (s.created) {
                s.done = false;
                s.start_tracking();
            }
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!is_disk_file(s.h, info)) {
            // A device or pipe: appended to as it is, with nothing to cut back.
            hold_guard hold;
            s.mode = write_mode::direct;
            s.created = false;
            s.done = true;
            s.readable = false;
            s.read_error = EBADF;
            return a;
        }
        if (const int err = lock_writers(s.h)) {
            s.error = err;
            s.discard();
            return a;
        }
        // Another run may have removed the file, or moved a new one over it, while we waited.
        if (still_named(s.target, s.h)) {
            LARGE_INTEGER n{};
            GetFileSizeEx(s.h, &n);
            s.old_length = s.created ? 0 : static_cast<std::uint64_t>(n.QuadPart);
            s.pos = s.old_length;
            break;
        }
        hold_guard hold;
        s.done = true;
        close_handle(s.h);
        s.h = INVALID_HANDLE_VALUE;
        s.created = false;
        s.readable = true;
        s.read_error = 0;
    }
    hold_guard hold;
    s.done = false;
    s.start_tracking();
    return a;
}

read_result appender::read_existing(std::span<std::uint8_t> buf) {
    if (!state_ || state_->h == INVALID_HANDLE_VALUE)
        return {0, EBADF};
    file_state& s = *state_;
    if (!s.readable)
        return {0, s.read_error};
    const std::uint64_t left = s.old_length - s.read_pos;
    if (buf.size() > left)
        buf = buf.first(static_cast<std::size_t>(left));
    const read_result r = read_full(s.h, buf, static_cast<std::int64_t>(s.read_pos));
    s.read_pos += r.count;
    return r;
}

int appender::write(std::span<const std::uint8_t> data) {
    if (!state_ || state_->h == INVALID_HANDLE_VALUE)
        return state_ && state_->error != 0 ? state_->error : EBADF;
    file_state& s = *state_;
    if (s.error != 0)
        return s.error;
    hold_guard hold;
    // A device or pipe takes the bytes as they come; a file, at its end, which is ours alone.
    const std::int64_t at = s.mode == write_mode::direct ? -1 : static_cast<std::int64_t>(s.pos);
    s.error = write_all(s.h, data.data(), data.size(), at);
    if (s.error == 0)
        s.pos += data.size();
    return s.error;
}

int appender::rewind(std::uint64_t to) {
    if (!state_ || state_->h == INVALID_HANDLE_VALUE)
        return EBADF;
    file_state& s = *state_;
    if (s.error != 0)
        return s.error;
    if (to < s.old_length || to > s.pos)
        return EINVAL;
    if (s.mode == write_mode::append) {
        hold_guard hold;
        if (const int err = set_length(s.h, to)) {
            s.error = err;
            return s.error;
        }
    }
    s.pos = to;
    return 0;
}

int appender::commit() {
    if (!state_)
        return EBADF;
    file_state& s = *state_;
    if (s.error == 0 && s.h == INVALID_HANDLE_VALUE)
        s.error = EBADF;
    if (s.error != 0) {
        s.discard();
        return s.error;
    }
    hold_guard hold;
    s.done = true;
    s.error = close_handle(s.h);
    s.h = INVALID_HANDLE_VALUE;
    return s.error;
}

// ---- Console events -----------------------------------------------------------------------

void arm_signal_cleanup() {
    static bool armed = false;
    if (armed)
        return;
    armed = true;
    // A program started with Ctrl-C ignored gets no Ctrl-C event at all, so it stays ignored.
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

} // namespace ulk
