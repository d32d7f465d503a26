// The archiver's command line: mode letters, the archive's name, the files to store.
#pragma once

namespace dunnik {

// Prints the usage text on standard output and returns status.
[[nodiscard]] int usage(int status);

// Runs one operation as the command line asks and returns the exit status.
int run(int argc, char** argv);

} // namespace dunnik
