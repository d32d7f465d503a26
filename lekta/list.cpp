#include "lekta/list.hpp"

#include "basic/keywords.hpp"
#include "basic/line_number.hpp"
#include "common/zero_search.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

namespace lekta {

namespace {

// Text goes into the output buffer by 8-byte stores; the buffer holds this much beyond its
// capacity so that a store begun below the capacity stays inside it.
constexpr std::size_t slack = 8;

// What one byte of line text becomes: its text in the first bytes and, in the last byte, the
// length of that text. Storing all 8 bytes and then moving on by the length lists the byte with
// one copy and no branch on its class. The terminator 0x00 becomes the newline.
using expansion = std::array<std::uint8_t, slack>;
constexpr std::size_t len_at = slack - 1;

constexpr std::array<expansion, 256> expand = [] {
    std::array<expansion, 256> t{};
    t[0][0] = '\n';
    t[0][len_at] = 1;
    for (unsigned b = 1; b < 256; ++b) {
        if (basic::is_token(static_cast<std::uint8_t>(b))) {
            const std::string_view word = basic::keywords[b - basic::token_first];
            for (std::size_t k = 0; k < word.size(); ++k)
                t[b][k] = static_cast<std::uint8_t>(word[k]);
            t[b][len_at] = static_cast<std::uint8_t>(word.size());
        } else {
            t[b][0] = static_cast<std::uint8_t>(b);
            t[b][len_at] = 1;
        }
    }
    return t;
}();

// The most output that one input byte makes: a token's text ("restore"), or a line number
// with its space (two bytes in, at most six out).
constexpr std::size_t max_expansion = [] {
    std::size_t m = 3;
    for (const auto& e : expand)
        m = std::max<std::size_t>(m, e[len_at]);
    return m;
}();
static_assert(max_expansion <= len_at);

unsigned u16le(std::uint8_t lo, std::uint8_t hi) {
    return static_cast<unsigned>(lo) | static_cast<unsigned>(hi) << 8;
}

} // namespace

lister::lister(ulk::byte_sink& out, std::size_t out_capacity)
    : out_(out), capacity_(std::max<std::size_t>(out_capacity, 1)),
      buf_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity_ + slack)) {}

bool lister::feed(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    // Line text, and the lines behind it, go through lines(); a link or line number split
    // between two pieces is gathered here a byte at a time.
    while (i < bytes.size() && state_ != state::end && error_ == 0) {
        const std::uint8_t b = bytes[i];
        switch (state_) {
        case state::load_lo:
            state_ = state::load_hi;
            ++i;
            break;
        case state::load_hi:
            state_ = state::link_lo;
            ++i;
            break;
        case state::link_lo:
            low_ = b;
            state_ = state::link_hi;
            ++i;
            break;
        case state::link_hi:
            // Only a link of zero matters; any other value, 0x0800 included, means a line follows.
            state_ = (low_ == 0 && b == 0) ? state::end : state::number_lo;
            ++i;
            break;
        case state::number_lo:
            low_ = b;
            state_ = state::number_hi;
            ++i;
            break;
        case state::number_hi:
            put_number(u16le(low_, b));
            state_ = state::text;
            ++i;
            break;
        case state::text:
            i += lines(bytes.subspan(i));
            break;
        case state::end:
            break;
        }
    }
    return state_ != state::end && error_ == 0;
}

// Lists from the middle of a line's text on: the rest of the line and the whole lines behind
// it, as far as bytes and the room in the output buffer go. Returns the number of bytes used;
// the state tells where the listing stopped.
std::size_t lister::lines(std::span<const std::uint8_t> bytes) {
    if (fill_ >= capacity_)
        flush();
    // No input byte makes more than max_expansion bytes of output, so the listing of this
    // many bytes stays below the capacity and every 8-byte store within capacity_ + slack.
    const std::size_t fits = std::max<std::size_t>((capacity_ - fill_) / max_expansion, 1);
    const std::span<const std::uint8_t> in = bytes.first(std::min(fits, bytes.size()));
    std::uint8_t* const base = buf_.get();
    std::size_t fill = fill_;
    std::size_t i = 0;
    const auto one = [&](std::uint8_t b) {
        const expansion& e = expand[b];
        std::memcpy(base + fill, e.data(), slack);
        fill += e[len_at];
    };
    while (i < in.size()) {
        if (in.size() - i >= 8) {
            // Eight bytes at a time, all listed as text; when a terminator is among them the
            // listing is taken back to just behind its newline.
            const ulk::word eight = ulk::load_word(in, i);
            std::array<std::size_t, 8> after{};
            for (std::size_t k = 0; k < 8; ++k) {
                one(in[i + k]);
                after[k] = fill;
            }
            const std::size_t zero = ulk::first_zero(eight);
            if (zero == 8) {
                i += 8;
                continue;
            }
            fill = after[zero];
            i += zero + 1;
        } else {
            std::uint8_t b = 1;
            while (i < in.size() && b != 0) {
                b = in[i++];
                one(b);
            }
            if (b != 0)
                break;
        }
        // The line has ended; the next link and line number are taken here when both lie
        // whole in this stretch.
        if (in.size() - i < 4) {
            state_ = state::link_lo;
            break;
        }
        if (in[i] == 0 && in[i + 1] == 0) {
            state_ = state::end;
            i += 2;
            break;
        }
        fill += basic::store_line_number(base + fill, u16le(in[i + 2], in[i + 3]));
        i += 4;
    }
    fill_ = fill;
    return i;
}

bool lister::finish() {
    if (!finished_) {
        finished_ = true;
        // A line cut within its text is ended as if its terminator had been read.
        if (state_ == state::text)
            put_newline();
        state_ = state::end;
        flush();
    }
    return error_ == 0;
}

void lister::put_newline() {
    if (fill_ >= capacity_)
        flush();
    buf_[fill_++] = '\n';
}

// Writes the line number in decimal, without fill, and the one space after it.
void lister::put_number(unsigned value) {
    if (fill_ >= capacity_)
        flush();
    fill_ += basic::store_line_number(buf_.get() + fill_, value);
}

void lister::flush() {
    // After a failed write the text is dropped: nothing more can reach the sink in order.
    if (fill_ != 0 && error_ == 0)
        error_ = out_.write(std::span<const std::uint8_t>(buf_.get(), fill_));
    fill_ = 0;
}

int list(ulk::input_file& in, ulk::byte_sink& out, std::size_t block_size) {
    // A file of known size is read in one block one byte larger, so that the first read comes
    // back short and ends the input; its listing needs no more room than max_expansion bytes
    // for each of its bytes. Neither buffer is filled first: a run touches only what it uses.
    std::size_t size = std::max<std::size_t>(block_size, 1);
    std::size_t out_capacity = default_block;
    if (const auto whole = in.size(); whole && *whole < size) {
        size = static_cast<std::size_t>(*whole) + 1;
        out_capacity = std::min(out_capacity, size * max_expansion);
    }
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    lister l(out, out_capacity);
    for (;;) {
        const std::size_t n = in.read(std::span(block.get(), size)).count;
        if (n == 0 || !l.feed(std::span<const std::uint8_t>(block.get(), n)))
            break;
        // A short block means the end of the file or a read error; both end the input.
        if (n < size)
            break;
    }
    (void)l.finish();
    return l.error();
}

} // namespace lekta
