// The inspector's report on one ulk object file: the header's lines, or one line of
// parameters for the assembler.
#pragma once

#include "options.hpp"

#include "common/report.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace skavo {

// The size of a file in bytes, or the system's text for why it could not be looked up.
struct size_answer {
    std::optional<std::uint64_t> bytes;
    std::string error;
};

// Looks up the size of the file of the given name; called only when a next-file address is
// to be printed.
using size_lookup = size_answer (*)(const char* name);

// The size the file system reports for name, without opening it.
size_answer size_by_name(const char* name);

// How the report on one file ended; every failure has been written to the error stream.
enum class outcome { reported, not_ulk, size32, truncated, no_size };

// Reads the header of `in`, which stands at the file's first byte, and writes the report or
// the parameter line for file name `name` through rep. Reads nothing behind the option list; a read
// error looks like the end of the file. Does not close `in`.
[[nodiscard]] outcome report_file(std::FILE* in, const char* name, const settings& s,
                                  size_lookup size, ulk::reporter& rep);

// text_base - header_size + file_size + romoff, exact: sizes beyond any real file are held
// at 2^62 so the sum cannot overflow.
std::int64_t next_file_address(std::uint16_t text_base, std::uint64_t header_size,
                               std::uint64_t file_size, std::int32_t romoff);

} // namespace skavo
