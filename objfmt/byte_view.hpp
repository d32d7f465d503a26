// A bounds-checked, read-only view of untrusted bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace objfmt {

class byte_view {
  public:
    constexpr byte_view() = default;
    constexpr explicit byte_view(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    constexpr std::size_t size() const { return bytes_.size(); }
    constexpr std::span<const std::uint8_t> bytes() const { return bytes_; }

    // True when the n bytes starting at off all lie inside the view; never overflows.
    constexpr bool has(std::size_t off, std::size_t n) const {
        return off <= bytes_.size() && n <= bytes_.size() - off;
    }

    // The byte at off, or nothing when off lies outside the view.
    constexpr std::optional<std::uint8_t> u8_at(std::size_t off) const {
        if (!has(off, 1))
            return std::nullopt;
        return bytes_[off];
    }

    // The 16-bit little-endian value at off and off + 1, or nothing when either is outside.
    constexpr std::optional<std::uint16_t> u16le_at(std::size_t off) const {
        if (!has(off, 2))
            return std::nullopt;
        return static_cast<std::uint16_t>(bytes_[off] | (bytes_[off + 1] << 8));
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

} // namespace objfmt
