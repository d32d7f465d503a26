// The archiver's four operations on the files named on the command line.
#pragma once

#include <span>

namespace dunnik {

// Exit statuses.
inline constexpr int exit_ok = 0;
inline constexpr int exit_usage = 1;
inline constexpr int exit_write_failed = 1;
// A file to store could not be read to its end; its entry was left out.
inline constexpr int exit_read_failed = 1;
// An add found the archive ending inside an entry and added nothing.
inline constexpr int exit_damaged = 1;

// Reports a failed write or close of file with the system's text for error.
void report_write_failure(const char* file, int error);

// Writes a new archive holding an entry for each of files that can be opened and read, as one
// replacement of the file layer under the archive's lock, so that a failure or a signal leaves
// an existing archive as it was. Returns the exit status.
int create_archive(const char* archive, std::span<char* const> files, bool verbose);

// Appends an entry for each of files to the archive under its lock, refusing the archive
// itself and an archive that ends inside an entry. A failed write or a signal cuts the
// archive back to its length before the run. Returns the exit status.
int add_to_archive(const char* archive, std::span<char* const> files, bool verbose);

// Lists (list set) or extracts the entries of the archive, printing each host name when list
// or verbose is set. Returns the exit status.
int read_archive(const char* archive, bool list, bool verbose);

} // namespace dunnik
