#include "lekta/cli.hpp"

#include "common/host.hpp"
#include "common/output.hpp"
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
    // Standard output is unbuffered: the error number of a failed write is the one here.
    if (std::vprintf(fmt, ap) < 0 && ulk::first_output_error() == 0)
        ulk::first_output_error() = errno;
    va_end(ap);
}

void usage() {
    say("usage: morvel file\n");
}

// Whatever lekta writes goes to standard output; text that did not arrive there must not pass
// for a good run in a build script, so it is the one thing lekta says on standard error.
int finish(int error) {
    if (error == 0)
        return exit_ok;
    std::fprintf(stderr, "lekta: standard output: %s\n", std::strerror(error));
    return exit_output_failed;
}

} // namespace

int main_routine(std::span<char* const> args) {
    // The lister hands over its text in large blocks of its own; a stdio buffer in between
    // would only split each of them in two writes.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (args.size() < 2) {
        usage();
        return finish(ulk::output_error(stdout));
    }
    const char* name = args[1];
    std::FILE* in = ulk::open_stream(name, "rb");
    if (in == nullptr) {
        say("File %s not found!\n", name);
        return finish(ulk::output_error(stdout));
    }
    // The lister stops reading at a failed write.
    file_sink out(*stdout);
    const bool written = list(*in, out);
    const int error = written ? 0 : errno;
    std::fclose(in);
    return finish(written ? ulk::output_error(stdout) : error);
}

} // namespace lekta
