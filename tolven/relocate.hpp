// One file's whole treatment in memory: identification, the walks, relocation and the new
// header bases. Files are read and written elsewhere.
#pragma once

#include "engine.hpp"
#include "objfmt/header.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace tolven {

// What to write for a file: 0 the whole file, 1 the text segment's bytes, 2 the data segment's.
enum class extract_choice { whole = 0, text = 1, data = 2 };

// The new segment bases given so far on the command line; a segment without one stays where
// the header places it.
using new_bases = objfmt::per_segment<std::optional<std::int32_t>>;

enum class verdict { relocated, not_ulk, size32, pagewise, truncated };

// The outcome for one file. `out` is the part of the image to write when relocated.
struct [[nodiscard]] relocation {
    verdict what = verdict::not_ulk;
    objfmt::hint hint = objfmt::hint::none; // for not_ulk
    bool text_past_end = false;             // the past-end warning is due for the text table
    bool data_past_end = false;             // likewise for the data table
    segment_deltas deltas;                  // what relocation added in each segment
    std::span<const std::uint8_t> out;
};

// The checks that a file's first bytes decide: `first` holds what arrived of them, `expected`
// how many the file should have given. A refused file gets its verdict (and its BASIC hint);
// verdict::relocated means that nothing in them refuses the file.
relocation check_head(std::span<const std::uint8_t> first, std::uint64_t expected);

// Checks, measures and relocates in place the file whose bytes that arrived are `image`
// (in_size the size the file system gave); changes nothing outside the image.
relocation relocate(std::span<std::uint8_t> image, std::uint64_t in_size, const new_bases& bases,
                    extract_choice extract);

} // namespace tolven
