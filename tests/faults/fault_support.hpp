// What the fault cases need beyond running a program: the tools that make a fault (setpriv,
// strace, unshare), programs started in the background and signalled, and looks at files.
#pragma once

#include "cli.hpp"
#include "need.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace faults {

namespace fs = std::filesystem;

// True when the environment variable CI is "true": a case that cannot run then fails.
bool in_ci();

// Skips the case, or fails it under CI, when `ready` is false.
#define REQUIRE_FAULT_TOOL(ready, why)                                                             \
    do {                                                                                           \
        if (!(ready))                                                                              \
            ULK_SKIP_OR_FAIL("cannot run here: " << (why));                                        \
    } while (0)

bool is_root();
// Whether an executable file exists at path.
bool have(const std::string& path);

inline const std::string setpriv = "/usr/bin/setpriv";
inline const std::string strace = "/usr/bin/strace";
inline const std::string unshare = "/usr/bin/unshare";

// The words that run a program as the unprivileged user nobody.
std::vector<std::string> as_nobody();
// A copy of the program at path that nobody may run, made once per test process: the build
// tree may lie where nobody cannot reach it (a checkout under /root, mode 0700).
std::string for_nobody(const std::string& path);
// The words that run a program under strace with these options, its own output dropped.
std::vector<std::string> under_strace(const std::vector<std::string>& options);

// The user and group ids of nobody and nogroup.
uid_t nobody_uid();
gid_t nogroup_gid();

// A program running in the background, its output streams captured.
class process {
  public:
    struct options {
        fs::path cwd;
        bool ignore_sigint = false; // started with SIGINT ignored, as a background job is
    };
    // Starts argv[0] (a path) with the rest of argv as its arguments.
    process(const std::vector<std::string>& argv, const options& opts);
    ~process();
    process(const process&) = delete;
    process& operator=(const process&) = delete;

    pid_t pid() const { return pid_; }
    // True while the process has not ended.
    bool running();
    // Waits for the end and returns the status (128 + the signal for a killed one) and output.
    testsupport::run_result wait();

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    testsupport::scratch_dir capture_;
};

// Calls test every 10 ms until it holds or `limit` has passed; the result of the last call.
bool eventually(const std::function<bool()>& test,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

// The first process whose parent is `parent`, or -1.
pid_t child_of(pid_t parent);

// True when process pid has a file open whose path (as /proc shows it) contains part.
bool has_open(pid_t pid, const std::string& part);

// The permission bits of a file that process pid has open in dir under none of the names in
// known (a temporary file, named or not); nothing while it has none.
std::optional<unsigned> new_file_open(pid_t pid, const fs::path& dir,
                                      const std::vector<std::string>& known);

// A named pipe at path, to feed a program a file that arrives only when the test says so.
class fifo_writer {
  public:
    explicit fifo_writer(const fs::path& path);
    ~fifo_writer();
    fifo_writer(const fifo_writer&) = delete;
    fifo_writer& operator=(const fifo_writer&) = delete;
    // Opens the write end; returns once the program has opened the read end.
    void open();
    void write(const testsupport::bytes& data);
    // Closes the write end: the program meets the end of the file.
    void close();

  private:
    fs::path path_;
    int fd_ = -1;
};

} // namespace faults
