#include "archive.hpp"

#include "common/scan.hpp"

#include <algorithm>
#include <cstring>

namespace dunnik {

namespace {

// Sixteen bytes at a time: the end of a run, and the next F7 byte or run of four.
using ulk::scan::run_end;

std::size_t find_code(std::span<const std::uint8_t> data, std::size_t from, std::size_t limit) {
    return ulk::scan::find_run_or(data, from, limit, escape);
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
