#include "lekta/cli.hpp"

#include "lekta/list.hpp"

#include <cstdarg>
#include <cstdio>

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
    // A listing that cannot be written is not reported: lekta writes nothing to standard
    // error and its status is 0 whatever happens. The lister stops reading at the failure.
    file_sink out(*stdout);
    static_cast<void>(list(*in, out));
    std::fclose(in);
    return exit_ok;
}

} // namespace lekta
