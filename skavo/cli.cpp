#include "cli.hpp"

#include "options.hpp"
#include "report.hpp"

#include "common/command_line.hpp"
#include "common/host.hpp"
#include "common/report.hpp"

#include <cerrno>
#include <cstring>

namespace skavo {

namespace {

// Opens the file, reports on its header and closes it before the next word, so any number
// of files can be named whatever the limit of open files.
void report_named_file(const char* name, const settings& s, ulk::reporter& rep) {
    std::FILE* in = ulk::open_stream(name, "rb");
    if (in == nullptr) {
        rep.warn_about(name, "%s\n", std::strerror(errno));
        return;
    }
    // Only the header is read: a small buffer of our own spares the library's allocation and
    // its status query for a buffer size on every file.
    static char buffer[4096];
    std::setvbuf(in, buffer, _IOFBF, sizeof buffer);
    // Every failure has been reported; the walk goes on with the next word either way.
    (void)report_file(in, name, s, size_by_name, rep);
    std::fclose(in);
}

} // namespace

int run(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    ulk::reporter rep("skavo: ", out, err);
    if (args.empty()) {
        usage(rep);
        return rep.finish(ulk::exit_ok);
    }
    settings s;
    ulk::walk_words(
        args, [&](std::size_t& i) { return apply_option(args, i, s, rep); },
        [&](const char* name) {
            report_named_file(name, s, rep);
            return ulk::walk_step::go_on;
        });
    return rep.finish(ulk::exit_ok);
}

} // namespace skavo
