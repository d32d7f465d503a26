// The relocation engine: applies an ulk object file's relocation tables and exported globals to
// its bytes in place, given the four segment deltas.
#pragma once

#include "objfmt/header.hpp"
#include "objfmt/walk.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace tolven {

// What relocation adds to an address in each segment.
using segment_deltas = objfmt::per_segment<std::int32_t>;

// What reloc_seg did with one table: as objfmt::walk_result, plus whether the table's final
// running position was at or past the segment's length (the past-end warning is due).
struct [[nodiscard]] reloc_result {
    std::size_t at = 0;
    bool truncated = false;
    bool past_end = false;
};

// The delta that an entry with segment identifier `id` adds: that of its segment (2 text,
// 3 data, 4 bss, 5 zero page); 0 for every other value.
std::int32_t delta_of(unsigned id, const segment_deltas& deltas);

// Applies the relocation table at reloc_at of the file's bytes `image` to the segment at
// seg_at, in place and in one pass, and returns the place after the table's end byte. Entries
// whose bytes lie outside the image are skipped; a table that runs past the end of the image
// stops the walk (truncated).
reloc_result reloc_seg(std::span<std::uint8_t> image, std::size_t seg_at, std::int32_t seg_len,
                       std::size_t reloc_at, const segment_deltas& deltas);

// Adds the delta of each exported global's segment to its value and returns the place after
// the last entry; a list that runs past the end of the image stops the walk (truncated).
objfmt::walk_result reloc_globals(std::span<std::uint8_t> image, std::size_t globals_at,
                                  const segment_deltas& deltas);

} // namespace tolven
