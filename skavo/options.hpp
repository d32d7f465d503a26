// The inspector's options: the settings they make and the words that make them.
#pragma once

#include "common/command_line.hpp"
#include "common/report.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace skavo {

// The option state. Options set it and nothing resets it, so each value holds for every
// file name after the option that set it.
struct settings {
    bool brolpar = false;    // -P: the segment end addresses as -b? parameters
    int rompar = 0;          // -a: 1, -A: 2; print the next-file address, named or bare
    std::int32_t romoff = 0; // the offset of the last -a or -A, added to the next-file address

    // Parameter mode as soon as any parameter is asked for; report mode otherwise.
    bool parameter_mode() const { return brolpar || rompar != 0; }
};

// Writes the usage text on standard output.
void usage(ulk::reporter& rep);

// Applies the option word args[i] to s. An option whose value is the next word uses it up by
// moving i onto it. Returns stop after -h and -?, whose usage text ends the run.
ulk::walk_step apply_option(std::span<const char* const> args, std::size_t& i, settings& s,
                            ulk::reporter& rep);

} // namespace skavo
