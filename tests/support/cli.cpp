#include "cli.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

std::FILE* open_file(const fs::path& p, const char* mode) {
    return std::fopen(p.c_str(), mode);
}

scratch_dir::scratch_dir() {
    std::string tmpl = (fs::temp_directory_path() / "ulktest.XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp " + tmpl + ": " + std::strerror(errno));
    path_ = tmpl;
}

scratch_dir::~scratch_dir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string scratch_dir::write(const std::string& name, const bytes& data) const {
    write_file(path_ / name, data);
    return (path_ / name).string();
}

run_result run(const std::string& exe, const std::vector<std::string>& args,
               const run_options& opts) {
    scratch_dir cap;
    const fs::path out_path =
        opts.stdout_path.empty() ? cap / "stdout" : fs::path(opts.stdout_path);
    const fs::path err_path = cap / "stderr";

    std::vector<char*> argv;
    std::string argv0 = exe;
    argv.push_back(argv0.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in =
            open(opts.stdin_path.empty() ? "/dev/null" : opts.stdin_path.c_str(), O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0)
            _exit(126);
        if (opts.max_open_files >= 0) {
            rlimit rl{};
            rl.rlim_cur = static_cast<rlim_t>(opts.max_open_files);
            rl.rlim_max = static_cast<rlim_t>(opts.max_open_files);
            if (setrlimit(RLIMIT_NOFILE, &rl) != 0)
                _exit(126);
        }
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    run_result r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (opts.stdout_path.empty())
        r.out = as_string(read_file(out_path));
    r.err = as_string(read_file(err_path));
    return r;
}

} // namespace testsupport
