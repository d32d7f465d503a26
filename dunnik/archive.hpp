// The archive format: a version byte, then entries of a stored name, a zero byte, the file's
// bytes in a run-length code and the end-of-entry marker F7 00.
#pragma once

#include "stream.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace dunnik {

inline constexpr std::uint8_t version_byte = 0x01;
// Introduces a coded run (F7, count, value); with a count of 0 it ends an entry.
inline constexpr std::uint8_t escape = 0xF7;
// The longest run one coded item holds.
inline constexpr std::size_t max_count = 255;
// The shortest run of a byte other than F7 that is written as a coded run.
inline constexpr std::size_t min_coded_run = 4;
// Stored names are kept up to this many bytes; the rest of a longer one is read and dropped.
// A name given on the command line is far shorter (Linux takes at most 128 KiB per argument).
inline constexpr std::size_t max_name = 1024 * 1024;

// What reading an archive met.
enum class result {
    complete,       // the version byte, a name or an entry's data was read whole
    cut_short,      // the data ended inside an entry's coded data
    end_of_archive, // the data ended before a name's zero byte
    rejected,       // the archive is empty or its first byte is not 01
};

// Writes the version byte that begins a new archive.
void start_archive(out_buffer& out);

// Writes one entry: the stored name, 00, every byte of src in the run-length code, F7 00.
// Stops reading src early once out has failed; out.error() tells.
void write_entry(out_buffer& out, std::span<const std::uint8_t> stored_name, byte_source& src);

// Reads the version byte: complete when it is 01, rejected otherwise or at the end of data.
[[nodiscard]] result check_archive(in_buffer& in);

// Reads a stored name up to and including its 00 into name (at most max_name bytes kept):
// complete, or end_of_archive when the data ends first (the partial name is then dropped).
[[nodiscard]] result read_name(in_buffer& in, std::string& name);

// Decodes an entry's data up to its F7 00, handing the bytes to out, or dropping them when out
// is null: complete, or cut_short when the data ends first (an item cut off adds nothing).
[[nodiscard]] result read_data(in_buffer& in, out_buffer* out);

} // namespace dunnik
