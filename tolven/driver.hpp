// The relocator's work on one file name: look at the file's first bytes, read it whole,
// relocate it and write the result.
#pragma once

#include "options.hpp"

#include "common/report.hpp"

namespace tolven {

enum class file_outcome {
    done,         // relocated and written, or refused with its message
    failed,       // the file could not be read, or the result not written whole
    out_of_memory // no buffer for the file: the run ends here
};

// Processes the file name with the settings given so far, writing every line about it.
[[nodiscard]] file_outcome process_file(const char* name, const settings& s, ulk::reporter& rep);

} // namespace tolven
