#include "cli.hpp"

#include "common/host.hpp"
#include "common/output.hpp"

#include "message.hpp"
#include "objfmt/header.hpp"
#include "report.hpp"

#include <cerrno>
#include <cstring>

namespace skavo {

namespace {

void usage(std::FILE* out) {
    std::fputs("skavo: prints file information on 'ulk' files\n"
               "  skavo [options] [filenames...]\n"
               "options:\n"
               "  -v        = print version number\n"
               "  -h, -?    = print this help\n"
               "  -P        = print the segment end addresses according to brol command line\n"
               "              parameters '-b?'\n"
               "  -a offset = print brol 'romable' parameter for another file behind this one\n"
               "              in the same ROM. Add offset to start address.\n"
               "  -A offset = same as '-a', but only print the start address of the next\n"
               "              file in the ROM.\n",
               out);
}

// Opens the file, reports on its header and closes it before the next word, so any number
// of files can be named whatever the limit of open files.
void report_named_file(const char* name, const settings& s, const streams& io) {
    std::FILE* in = ulk::open_stream(name, "rb");
    if (in == nullptr) {
        fail(io.out, io.err, "%s: %s\n", name, std::strerror(errno));
        return;
    }
    // Only the header is read: a small buffer of our own spares the library's allocation and
    // its status query for a buffer size on every file.
    static char buffer[4096];
    std::setvbuf(in, buffer, _IOFBF, sizeof buffer);
    // Every failure has been reported; the walk goes on with the next word either way.
    (void)report_file(in, name, s, size_by_name, io);
    std::fclose(in);
}

// Standard output is fully buffered; a write that failed on the way shows at the last flush.
int finish(const streams& io) {
    if (const int e = ulk::output_error(io.out)) {
        fail(nullptr, io.err, "standard output: %s\n", std::strerror(e));
        return exit_output_failed;
    }
    return exit_ok;
}

} // namespace

int run(std::span<const char* const> words, std::FILE* out, std::FILE* err) {
    const streams io{out, err};
    if (words.empty()) {
        usage(out);
        return finish(io);
    }
    settings s;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const char* w = words[i];
        if (w[0] != '-') {
            report_named_file(w, s, io);
            continue;
        }
        // The second character alone picks the option; anything after -v, -h, -? or -P is
        // ignored.
        switch (w[1]) {
        case 'v':
            std::fputs("skavo: Version 0.2\n", out);
            break;
        case 'h':
        case '?':
            usage(out);
            return finish(io);
        case 'P':
            s.brolpar = true;
            break;
        case 'a':
        case 'A':
            s.rompar = w[1] == 'a' ? 1 : 2;
            // The offset is glued to the letter or is the next word, used up even when it
            // begins with "-"; as the last word, -a takes no offset.
            if (w[2] != '\0')
                s.romoff = objfmt::to_int32(w + 2);
            else if (i + 1 < words.size())
                s.romoff = objfmt::to_int32(words[++i]);
            break;
        default:
            fail(out, err, "%s unknown option\n", w);
            break;
        }
    }
    return finish(io);
}

int main_entry(int argc, const char* const* argv) {
    // A program started with no argv[0] at all gets the usage text like an empty command line.
    const std::span<const char* const> words =
        argc > 1 ? std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1))
                 : std::span<const char* const>();
    return run(words, stdout, stderr);
}

} // namespace skavo
