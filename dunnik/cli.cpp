#include "cli.hpp"

#include "ops.hpp"
#include "options.hpp"

#include "common/report.hpp"

namespace dunnik {

namespace {

void usage(ulk::reporter& rep) {
    rep.write("dunnik: handle c64 archives\n"
              "  dunnik [x|l][v] archive-name\n"
              "  dunnik [a|c][v] archive-name file1 [file2 [file3 ...]]\n");
}

// The operations take the file names as the system hands them over; they change none of them.
std::span<char* const> as_words(std::span<const char* const> files) {
    return {const_cast<char* const*>(files.data()), files.size()};
}

int operate(const settings& s) {
    switch (s.op) {
    case operation::add:
        return add_to_archive(s.archive, as_words(s.files), s.verbose);
    case operation::create:
        return create_archive(s.archive, as_words(s.files), s.verbose);
    case operation::list:
        return read_archive(s.archive, true, s.verbose);
    case operation::extract:
        return read_archive(s.archive, false, s.verbose);
    }
    return ulk::exit_ok;
}

} // namespace

int run(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    // No message of the archiver carries its name.
    ulk::reporter rep("", out, err);
    const std::optional<settings> s = read_command_line(args);
    if (!s) {
        usage(rep);
        return rep.finish(ulk::exit_failure, "Couldn't write file 'standard output': ");
    }
    const int status = operate(*s);
    // A listing lost on the way out must not pass for a good one.
    return rep.finish(status, "Couldn't write file 'standard output': ");
}

} // namespace dunnik
