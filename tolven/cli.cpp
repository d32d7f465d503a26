#include "cli.hpp"

#include "driver.hpp"
#include "options.hpp"

#include "common/report.hpp"

namespace tolven {

int run(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    ulk::reporter rep("tolven: ", out, err);
    if (args.empty()) {
        usage(rep);
        return rep.finish(ulk::exit_ok);
    }
    settings s;
    // A file that was not read or written whole fails the run, which still goes on.
    int status = ulk::exit_ok;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i][0] == '-') {
            if (apply_option(args, i, s, rep) == after_option::stop)
                break;
            continue;
        }
        switch (process_file(args[i], s, rep)) {
        case file_outcome::done:
            break;
        case file_outcome::failed:
            status = ulk::exit_failure;
            break;
        case file_outcome::out_of_memory:
            return rep.finish(ulk::exit_failure);
        }
    }
    return rep.finish(status);
}

} // namespace tolven
