// The relocation engine: applies an ulk object file's relocation tables and exported globals to
// its bytes in place, given the four segment deltas.
#pragma once

#include "objfmt/walk.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace tolven {

// The file in hand: its name, its bytes, the header's bases and lengths, the segment deltas and
// the places of its structures in `image`.
struct file_record {
    const char* in_name = "";
    std::size_t in_size = 0;
    std::span<std::uint8_t> image;
    std::int32_t text_base = 0, text_len = 0;
    std::int32_t data_base = 0, data_len = 0;
    std::int32_t bss_base = 0, bss_len = 0;
    std::int32_t zero_base = 0, zero_len = 0;
    std::int32_t text_delta = 0, data_delta = 0, bss_delta = 0, zero_delta = 0;
    std::size_t text_at = 0, data_at = 0, undef_at = 0;
    std::size_t text_reloc_at = 0, data_reloc_at = 0, globals_at = 0;
};

// What reloc_seg did with one table: as objfmt::walk_result, plus whether the table's final
// running position was at or past the segment's length (the past-end warning is due).
struct [[nodiscard]] reloc_result {
    std::size_t at = 0;
    bool truncated = false;
    bool past_end = false;
};

// The delta that an entry with segment identifier `seg` adds: 2 text, 3 data, 4 bss, 5 zero
// page; 0 for every other value.
std::int32_t delta_of(unsigned seg, const file_record& file);

// Applies the relocation table at reloc_at to the segment at seg_at, in place and in one pass,
// and returns the place after the table's end byte. Entries whose bytes lie outside the file
// are skipped; a table that runs past the end of the file stops the walk (truncated).
reloc_result reloc_seg(std::size_t seg_at, std::int32_t seg_len, std::size_t reloc_at,
                       file_record& file);

// Adds the delta of each exported global's segment to its value and returns the place after
// the last entry; a list that runs past the end of the file stops the walk (truncated).
objfmt::walk_result reloc_globals(std::size_t globals_at, file_record& file);

} // namespace tolven
