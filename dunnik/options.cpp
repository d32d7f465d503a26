#include "options.hpp"

namespace dunnik {

std::optional<settings> read_command_line(std::span<const char* const> args) {
    if (args.empty())
        return std::nullopt;
    const modes m = read_modes(args[0]);
    settings s;
    s.op = pick_operation(m);
    // The counts are those of a command line with the program's name in front.
    if (!arguments_fit(s.op, static_cast<int>(args.size()) + 1))
        return std::nullopt;
    s.verbose = m.verbose;
    s.archive = args[1];
    s.files = args.subspan(2);
    return s;
}

} // namespace dunnik
