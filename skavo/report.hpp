// The inspector's report on one ulk object file: the header's lines, or one line of
// parameters for the assembler.
#pragma once

#include "options.hpp"

#include "common/files.hpp"
#include "common/report.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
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

// Where a file's bytes come from, in order from its first byte: the file itself, or bytes in
// memory for a test.
class byte_source {
  public:
    // Fills buf as ulk::input_file::read does: it stops once `enough` bytes came, at the end
    // of the file or at a failed read, and may bring more than enough where they are at hand.
    virtual ulk::read_result read(std::span<std::uint8_t> buf, std::size_t enough) = 0;

  protected:
    ~byte_source() = default;
};

// Reads the header of the file from `in` and writes the report or the parameter line for file
// name `name` through rep. Asks for no byte behind the option list; a read error looks like the
// end of the file.
[[nodiscard]] outcome report_file(byte_source& in, const char* name, const settings& s,
                                  size_lookup size, ulk::reporter& rep);

// text_base - header_size + file_size + romoff, exact: sizes beyond any real file are held
// at 2^62 so the sum cannot overflow.
std::int64_t next_file_address(std::uint16_t text_base, std::uint64_t header_size,
                               std::uint64_t file_size, std::int32_t romoff);

} // namespace skavo
