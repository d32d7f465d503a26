#include "fault_support.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace faults {

bool in_ci() {
    return testsupport::in_ci();
}

bool is_root() {
    return ::geteuid() == 0;
}

bool have(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> as_nobody() {
    return {setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
}

std::string for_nobody(const std::string& path) {
    // Removed, with the copies, when the test process ends.
    static const testsupport::scratch_dir copies;
    static bool open_to_all = false;
    if (!open_to_all) {
        fs::permissions(copies.path(), fs::perms(0755));
        open_to_all = true;
    }
    const fs::path copy = copies / fs::path(path).filename().string();
    if (!fs::exists(copy)) {
        fs::copy_file(path, copy);
        fs::permissions(copy, fs::perms(0755));
    }
    return copy.string();
}

std::vector<std::string> under_strace(const std::vector<std::string>& options) {
    std::vector<std::string> words{strace, "-qq", "-o", "/dev/null"};
    // The leak checker of a sanitizer build cannot run under ptrace; the rest of it can.
    const char* asan = std::getenv("ASAN_OPTIONS");
    words.push_back("-E");
    words.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan ? ":" : "") +
                    "detect_leaks=0");
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

uid_t nobody_uid() {
    const passwd* p = ::getpwnam("nobody");
    return p ? p->pw_uid : 65534;
}

gid_t nogroup_gid() {
    const group* g = ::getgrnam("nogroup");
    return g ? g->gr_gid : 65534;
}

process::process(const std::vector<std::string>& argv, const options& opts) {
    const fs::path out = capture_ / "stdout";
    const fs::path err = capture_ / "stderr";
    std::vector<std::string> copy = argv;
    std::vector<char*> words;
    for (auto& a : copy)
        words.push_back(a.data());
    words.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        if (!opts.cwd.empty() && ::chdir(opts.cwd.c_str()) != 0)
            ::_exit(126);
        std::signal(SIGINT, opts.ignore_sigint ? SIG_IGN : SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
        ::execv(words[0], words.data());
        ::_exit(127);
    }
}

process::~process() {
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

bool process::running() {
    if (reaped_)
        return false;
    const pid_t r = ::waitpid(pid_, &status_, WNOHANG);
    if (r == pid_)
        reaped_ = true;
    return !reaped_;
}

testsupport::run_result process::wait() {
    while (!reaped_) {
        if (::waitpid(pid_, &status_, 0) == pid_)
            reaped_ = true;
        else if (errno != EINTR)
            break;
    }
    testsupport::run_result r;
    r.status = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    r.out = testsupport::as_string(testsupport::read_file(capture_ / "stdout"));
    r.err = testsupport::as_string(testsupport::read_file(capture_ / "stderr"));
    return r;
}

bool eventually(const std::function<bool()>& test, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!test()) {
        if (std::chrono::steady_clock::now() > end)
            return test();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

pid_t child_of(pid_t parent) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: the command may hold blanks, so read after the last ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        long ppid = -1;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent)
            return static_cast<pid_t>(std::stol(name));
    }
    return -1;
}

bool has_open(pid_t pid, const std::string& part) {
    std::error_code ec;
    const fs::path fds = fs::path("/proc") / std::to_string(pid) / "fd";
    for (const auto& e : fs::directory_iterator(fds, ec)) {
        std::error_code lec;
        const fs::path target = fs::read_symlink(e.path(), lec);
        if (!lec && target.string().find(part) != std::string::npos)
            return true;
    }
    return false;
}

std::optional<unsigned> new_file_open(pid_t pid, const fs::path& dir,
                                      const std::vector<std::string>& known) {
    std::error_code ec;
    const fs::path fds = fs::path("/proc") / std::to_string(pid) / "fd";
    for (const auto& e : fs::directory_iterator(fds, ec)) {
        std::error_code lec;
        const fs::path target = fs::read_symlink(e.path(), lec);
        if (lec || target.parent_path() != dir)
            continue;
        if (std::find(known.begin(), known.end(), target.filename().string()) != known.end())
            continue;
        struct stat st {};
        if (::stat(e.path().c_str(), &st) == 0)
            return static_cast<unsigned>(st.st_mode & 07777);
    }
    return std::nullopt;
}

fifo_writer::fifo_writer(const fs::path& path) : path_(path) {
    // A program killed while the test feeds it must not take the test with it.
    std::signal(SIGPIPE, SIG_IGN);
    if (::mkfifo(path.c_str(), 0644) != 0)
        throw std::runtime_error("mkfifo " + path.string() + ": " + std::strerror(errno));
}

fifo_writer::~fifo_writer() {
    close();
}

void fifo_writer::open() {
    do
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC); // not for the programs started later
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        throw std::runtime_error("open " + path_.string() +
                                 " for writing: " + std::strerror(errno));
}

void fifo_writer::write(const testsupport::bytes& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("cannot write the fifo");
        done += static_cast<std::size_t>(n);
    }
}

void fifo_writer::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace faults
