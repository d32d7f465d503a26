// The archiver's command line, read into one plain value: the operation, its flags, the archive
// and the files to store.
#pragma once

#include "modes.hpp"

#include <optional>
#include <span>

namespace dunnik {

struct settings {
    operation op = operation::extract;
    bool verbose = false;
    const char* archive = nullptr;
    std::span<const char* const> files; // create and add only
};

// Reads the words after the program's name: mode letters, the archive's name, the files.
// Nothing when the operation cannot use that many words, which calls for the usage text.
std::optional<settings> read_command_line(std::span<const char* const> args);

} // namespace dunnik
