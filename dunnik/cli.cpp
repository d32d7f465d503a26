#include "cli.hpp"

#include "modes.hpp"
#include "ops.hpp"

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
    switch (op) {
    case operation::add:
        return add_to_archive(args[2], args.subspan(3), m.verbose);
    case operation::create:
        return create_archive(args[2], args.subspan(3), m.verbose);
    case operation::list:
        return read_archive(args[2], true, m.verbose);
    case operation::extract:
        return read_archive(args[2], false, m.verbose);
    }
    return exit_ok;
}

} // namespace dunnik
