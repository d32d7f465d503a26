#include "cli.hpp"

#include "modes.hpp"
#include "ops.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <span>

namespace dunnik {

int usage(int status) {
    std::fputs("dunnik: handle c64 archives\n"
               "  dunnik [x|l][v] archive-name\n"
               "  dunnik [a|c][v] archive-name file1 [file2 [file3 ...]]\n",
               stdout);
    return status;
}

int run(int argc, char** argv) {
    if (argc < 2)
        return usage(exit_usage);
    const modes m = read_modes(argv[1]);
    const operation op = pick_operation(m);
    if (!arguments_fit(op, argc))
        return usage(exit_usage);
    const std::span<char* const> args(argv, static_cast<std::size_t>(argc));
    int status = exit_ok;
    switch (op) {
    case operation::add:
        status = add_to_archive(args[2], args.subspan(3), m.verbose);
        break;
    case operation::create:
        status = create_archive(args[2], args.subspan(3), m.verbose);
        break;
    case operation::list:
        status = read_archive(args[2], true, m.verbose);
        break;
    case operation::extract:
        status = read_archive(args[2], false, m.verbose);
        break;
    }
    // A listing lost on the way out must not pass for a good one.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        report_write_failure("standard output", errno);
        return exit_write_failed;
    }
    return status;
}

} // namespace dunnik
