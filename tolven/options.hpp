// The relocator's options: the settings they make and the words that make them.
#pragma once

#include "relocate.hpp"

#include "common/command_line.hpp"
#include "common/report.hpp"

#include <cstddef>
#include <span>

namespace tolven {

// The command-line state: set by option words, kept for every file name after them.
struct settings {
    new_bases bases;
    const char* out_name = "a.ulk";
    extract_choice extract = extract_choice::whole;
};

// Writes the usage text on standard output.
void usage(ulk::reporter& rep);

// Applies the option word args[i] to s. An option whose value is the next word uses it up by
// moving i onto it. Returns stop after -h and -?, whose usage text ends the run.
ulk::walk_step apply_option(std::span<const char* const> args, std::size_t& i, settings& s,
                            ulk::reporter& rep);

} // namespace tolven
