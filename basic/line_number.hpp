// A line number as a listing shows it: the decimal digits and the one space behind them.
// lekta and atkel -l write it alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace basic {

// Writes value (0 to 65535) in decimal and one space at out, which has room for 6 bytes;
// returns the length.
inline std::size_t store_line_number(std::uint8_t* out, unsigned value) {
    const std::size_t digits = value >= 10000  ? 5
                               : value >= 1000 ? 4
                               : value >= 100  ? 3
                               : value >= 10   ? 2
                                               : 1;
    out[digits] = ' ';
    for (std::size_t k = digits; k > 0; --k) {
        out[k - 1] = static_cast<std::uint8_t>('0' + value % 10);
        value /= 10;
    }
    return digits + 1;
}

} // namespace basic
