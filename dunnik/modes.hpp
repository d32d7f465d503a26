// The mode letters of the first argument and the operation they select.
#pragma once

#include <string_view>

namespace dunnik {

// The four mode flags; each is set when its letter occurs in the mode letters.
struct modes {
    bool list = false;    // l
    bool verbose = false; // v
    bool add = false;     // a
    bool create = false;  // c
};

enum class operation { add, create, list, extract };

// Looks for the letters l, v, a and c anywhere in letters; every other character is ignored.
modes read_modes(std::string_view letters);

// The one operation the flags select: add before create before list; extract when none is set.
operation pick_operation(const modes& m);

// Whether argc (the program name included) suits op: create and add need an archive name and
// at least one file, list and extract the archive name alone.
bool arguments_fit(operation op, int argc);

} // namespace dunnik
