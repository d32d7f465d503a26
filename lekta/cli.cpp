#include "lekta/cli.hpp"

#include "lekta/list.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace lekta {

namespace {

// Every message of lekta goes to standard output.
[[gnu::format(printf, 1, 2)]] void say(const char* fmt, ...) {
    std::va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
}

void usage() {
    say("usage: morvel file\n");
}

} // namespace

int main_routine(std::span<char* const> args) {
    // The lister hands over its text in large blocks of its own; a stdio buffer in between
    // would only split each of them in two writes.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (args.size() < 2) {
        usage();
        return exit_ok;
    }
    const char* name = args[1];
    std::FILE* in = std::fopen(name, "rb");
    if (in == nullptr) {
        say("File %s not found!\n", name);
        return exit_ok;
    }
    // The lister stops reading at a failed write. A listing that was lost must not pass for
    // a good one in a build script: it is the one thing lekta says on standard error.
    file_sink out(*stdout);
    const bool written = list(*in, out);
    const int error = errno;
    std::fclose(in);
    if (!written) {
        std::fprintf(stderr, "lekta: standard output: %s\n", std::strerror(error));
        return exit_output_failed;
    }
    return exit_ok;
}

} // namespace lekta
