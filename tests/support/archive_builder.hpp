// Builds archives for tests and reads them back, one byte at a time by the plain rules, so that
// the archiver's block-wise coder can be held against them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

namespace arc {

using bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t esc = 0xF7;

// The coded data of one file's bytes: each maximal run of four or more, and every run of F7,
// as F7 count value items of at most 255 from the run's start; everything else literally.
inline bytes reference_encode(const bytes& in) {
    bytes out;
    std::size_t i = 0;
    while (i < in.size()) {
        const std::uint8_t b = in[i];
        std::size_t n = 1;
        while (i + n < in.size() && in[i + n] == b)
            ++n;
        i += n;
        while (n > 0) {
            if (n >= 4 || b == esc) {
                const std::size_t k = std::min<std::size_t>(n, 255);
                out.push_back(esc);
                out.push_back(static_cast<std::uint8_t>(k));
                out.push_back(b);
                n -= k;
            } else {
                out.push_back(b);
                --n;
            }
        }
    }
    return out;
}

// One entry as a reader finds it.
struct entry {
    std::string name;
    bytes data;
    bool complete = false; // its F7 00 was read
};

// Everything a reader makes of an archive's bytes.
struct contents {
    bool rejected = false;
    std::vector<entry> entries; // only the last one may be incomplete
};

// Reads an archive byte by byte: version byte, then names and coded data until the end.
inline contents reference_decode(const bytes& a) {
    contents c;
    if (a.empty() || a[0] != 0x01) {
        c.rejected = true;
        return c;
    }
    std::size_t p = 1;
    for (;;) {
        entry e;
        while (p < a.size() && a[p] != 0x00)
            e.name.push_back(static_cast<char>(a[p++]));
        if (p == a.size())
            return c; // the end inside a name ends the archive
        ++p;
        for (;;) {
            if (p == a.size())
                break;
            const std::uint8_t b = a[p++];
            if (b != esc) {
                e.data.push_back(b);
                continue;
            }
            if (p == a.size())
                break;
            const std::uint8_t count = a[p++];
            if (count == 0) {
                e.complete = true;
                break;
            }
            if (p == a.size())
                break;
            const std::uint8_t value = a[p++];
            e.data.insert(e.data.end(), count, value);
        }
        c.entries.push_back(e);
        if (!e.complete)
            return c;
    }
}

// An archive put together entry by entry.
class builder {
  public:
    // Begins with the version byte unless told otherwise (add writes none).
    explicit builder(bool version = true) {
        if (version)
            bytes_.push_back(0x01);
    }
    // A whole entry: name, 00, coded data, F7 00.
    builder& entry(const std::string& name, const bytes& data) {
        raw(name);
        bytes_.push_back(0x00);
        const bytes coded = reference_encode(data);
        bytes_.insert(bytes_.end(), coded.begin(), coded.end());
        bytes_.push_back(esc);
        bytes_.push_back(0x00);
        return *this;
    }
    builder& entry(const std::string& name, const std::string& data) {
        return entry(name, bytes(data.begin(), data.end()));
    }
    // Bytes as they stand.
    builder& raw(const bytes& b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    builder& raw(const std::string& s) { return raw(bytes(s.begin(), s.end())); }
    const bytes& get() const { return bytes_; }
    std::string str() const { return std::string(bytes_.begin(), bytes_.end()); }

  private:
    bytes bytes_;
};

} // namespace arc

} // namespace testsupport
