#include "archive.hpp"

#include "common/zero_search.hpp"

#include <algorithm>
#include <cstring>

namespace dunnik {

namespace {

// Word-at-a-time scanning: eight bytes are loaded into a 64-bit word and tested together.
using ulk::first_flagged;
using ulk::load_word;
using ulk::low7;
using ulk::ones;
using ulk::word;
using ulk::word_bytes;
using ulk::zero_bytes;

// The first index from `from` on whose byte differs from b; data.size() when there is none.
std::size_t run_end(std::span<const std::uint8_t> data, std::size_t from, std::uint8_t b) {
    std::size_t p = from;
    const word pattern = ones * b;
    while (data.size() - p >= word_bytes) {
        const word diff = load_word(data, p) ^ pattern;
        if (diff != 0)
            return p + first_flagged(~zero_bytes(diff) & ~low7);
        p += word_bytes;
    }
    while (p < data.size() && data[p] == b)
        ++p;
    return p;
}

bool starts_code(std::span<const std::uint8_t> data, std::size_t p) {
    const std::uint8_t b = data[p];
    return b == escape || (data[p + 1] == b && data[p + 2] == b && data[p + 3] == b);
}

// The first index p in [from, limit) where the byte is F7 or four equal bytes begin; limit
// when there is none. Every p below limit must have three bytes after it in data.
std::size_t find_code(std::span<const std::uint8_t> data, std::size_t from, std::size_t limit) {
    constexpr word escapes = ones * escape;
    std::size_t p = from;
    // The word at p + 3 reaches p + 10, which is below limit + 3 <= data.size().
    while (limit - p >= word_bytes) {
        const word a = load_word(data, p);
        const word b = load_word(data, p + 1);
        const word c = load_word(data, p + 2);
        const word d = load_word(data, p + 3);
        // Byte k of same4 is zero exactly when bytes p+k to p+k+3 are equal.
        const word mask = zero_bytes((a ^ b) | (b ^ c) | (c ^ d)) | zero_bytes(a ^ escapes);
        if (mask != 0)
            return p + first_flagged(mask);
        p += word_bytes;
    }
    while (p < limit && !starts_code(data, p))
        ++p;
    return p;
}

// Cuts a byte stream into runs and writes each by the two rules: runs of 4 or more and every
// run of F7 as coded runs of at most 255 from the run's start, all else as literal bytes.
// The last run of a block may go on in the next one, so it is held back until it ends.
class run_encoder {
  public:
    explicit run_encoder(out_buffer& out) : out_(out) {}

    void feed(std::span<const std::uint8_t> data) {
        std::size_t i = 0;
        if (held_ > 0) {
            i = run_end(data, 0, held_byte_);
            held_ += i;
            if (i == data.size())
                return;
            emit_run(held_byte_, held_);
            held_ = 0;
        }
        // Here i begins a run. Stretches without a coded run are copied whole.
        const std::size_t limit = data.size() >= 3 ? data.size() - 3 : 0;
        while (i < limit) {
            const std::size_t j = find_code(data, i, limit);
            out_.put(data.subspan(i, j - i));
            i = j;
            if (j == limit)
                break;
            if (!run(data, i))
                return;
        }
        // The last few bytes, run by run; the run that reaches the end is held back. i may
        // stand inside a short run begun before limit: the four bytes from its start were not
        // all equal, so it ends before the last byte and its rest is literal bytes as well.
        while (i < data.size())
            if (!run(data, i))
                return;
    }

    // Writes the run held back at the end of the data.
    void finish() {
        if (held_ > 0)
            emit_run(held_byte_, held_);
        held_ = 0;
    }

  private:
    // Writes the run that begins at i and moves i behind it; holds it back and returns false
    // when it reaches the end of data.
    bool run(std::span<const std::uint8_t> data, std::size_t& i) {
        const std::uint8_t b = data[i];
        const std::size_t end = run_end(data, i + 1, b);
        if (end == data.size()) {
            held_byte_ = b;
            held_ = end - i;
            i = end;
            return false;
        }
        emit_run(b, end - i);
        i = end;
        return true;
    }

    void emit_run(std::uint8_t b, std::uint64_t n) {
        while (n > 0) {
            if (n >= min_coded_run || b == escape) {
                const std::uint64_t k = std::min<std::uint64_t>(n, max_count);
                out_.put(escape);
                out_.put(static_cast<std::uint8_t>(k));
                out_.put(b);
                n -= k;
            } else {
                out_.put(b);
                --n;
            }
        }
    }

    out_buffer& out_;
    std::uint8_t held_byte_ = 0;
    std::uint64_t held_ = 0;
};

} // namespace

void start_archive(out_buffer& out) {
    out.put(version_byte);
}

void write_entry(out_buffer& out, std::span<const std::uint8_t> stored_name, byte_source& src) {
    out.put(stored_name);
    out.put(0x00);
    run_encoder enc(out);
    for (auto block = src.next(); !block.empty() && out.error() == 0; block = src.next())
        enc.feed(block);
    enc.finish();
    out.put(escape);
    out.put(0x00);
}

result check_archive(in_buffer& in) {
    const auto b = in.get();
    return b == version_byte ? result::complete : result::rejected;
}

result read_name(in_buffer& in, std::string& name) {
    name.clear();
    for (;;) {
        const auto w = in.window();
        if (w.empty())
            return result::end_of_archive;
        const auto* zero = static_cast<const std::uint8_t*>(std::memchr(w.data(), 0, w.size()));
        const std::size_t n = zero ? static_cast<std::size_t>(zero - w.data()) : w.size();
        const std::size_t keep = std::min(n, max_name - name.size());
        name.append(reinterpret_cast<const char*>(w.data()), keep);
        if (zero) {
            in.skip(n + 1);
            return result::complete;
        }
        in.skip(n);
    }
}

result read_data(in_buffer& in, out_buffer* out) {
    for (;;) {
        const auto w = in.window();
        if (w.empty())
            return result::cut_short;
        const auto* esc = static_cast<const std::uint8_t*>(std::memchr(w.data(), escape, w.size()));
        const std::size_t n = esc ? static_cast<std::size_t>(esc - w.data()) : w.size();
        if (out)
            out->put(w.first(n));
        if (!esc) {
            in.skip(n);
            continue;
        }
        in.skip(n + 1);
        const auto count = in.get();
        if (!count)
            return result::cut_short;
        if (*count == 0)
            return result::complete;
        const auto value = in.get();
        if (!value)
            return result::cut_short;
        if (out)
            out->fill(*value, *count);
    }
}

} // namespace dunnik
