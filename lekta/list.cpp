#include "lekta/list.hpp"

#include "lekta/cmd.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace lekta {

namespace {

// Bytes that end a run of plain characters in a line's text: the terminator and the tokens.
constexpr std::array<bool, 256> stops = [] {
    std::array<bool, 256> t{};
    t[0] = true;
    for (unsigned b = token_first; b <= token_last; ++b)
        t[b] = true;
    return t;
}();

std::span<const std::uint8_t> as_bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

} // namespace

bool file_sink::write(std::span<const std::uint8_t> bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), &f_) == bytes.size();
}

bool string_sink::write(std::span<const std::uint8_t> bytes) {
    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}

lister::lister(sink& out, std::size_t out_capacity)
    : out_(out), buf_(std::max<std::size_t>(out_capacity, 1)) {}

bool lister::feed(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && state_ != state::end && !failed_) {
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
            put_number(static_cast<unsigned>(low_) | static_cast<unsigned>(b) << 8);
            state_ = state::text;
            ++i;
            break;
        case state::text:
            i += text_run(bytes.subspan(i));
            break;
        case state::end:
            break;
        }
    }
    return state_ != state::end && !failed_;
}

// Lists line text from the front of bytes up to and including its terminator, or all of bytes
// when the terminator is not among them; returns the number of bytes used.
std::size_t lister::text_run(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t run = i;
        while (i < bytes.size() && !stops[bytes[i]])
            ++i;
        put(bytes.subspan(run, i - run));
        if (i == bytes.size())
            break;
        const std::uint8_t b = bytes[i++];
        if (b == 0) {
            put('\n');
            state_ = state::link_lo;
            break;
        }
        put(as_bytes(cmd[static_cast<std::size_t>(b - token_first)]));
    }
    return i;
}

bool lister::finish() {
    if (!finished_) {
        finished_ = true;
        // A line cut within its text is ended as if its terminator had been read.
        if (state_ == state::text)
            put('\n');
        state_ = state::end;
        flush();
    }
    return !failed_;
}

void lister::put(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        if (fill_ == buf_.size())
            flush();
        const std::size_t n = std::min(bytes.size(), buf_.size() - fill_);
        std::memcpy(buf_.data() + fill_, bytes.data(), n);
        fill_ += n;
        bytes = bytes.subspan(n);
    }
}

void lister::put(std::uint8_t b) {
    if (fill_ == buf_.size())
        flush();
    buf_[fill_++] = b;
}

// Writes the line number in decimal, without fill, and the one space after it.
void lister::put_number(unsigned value) {
    std::array<std::uint8_t, 6> digits{};
    std::size_t k = digits.size();
    digits[--k] = ' ';
    do {
        digits[--k] = static_cast<std::uint8_t>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    put(std::span<const std::uint8_t>(digits).subspan(k));
}

void lister::flush() {
    // After a failed write the text is dropped: nothing more can reach the sink in order.
    if (fill_ != 0 && !failed_ && !out_.write(std::span<const std::uint8_t>(buf_).first(fill_)))
        failed_ = true;
    fill_ = 0;
}

bool list(std::FILE& in, sink& out, std::size_t block_size) {
    std::vector<std::uint8_t> block(std::max<std::size_t>(block_size, 1));
    lister l(out);
    for (;;) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), &in);
        if (n == 0 || !l.feed(std::span<const std::uint8_t>(block).first(n)))
            break;
        // A short block means the end of the file or a read error; both end the input.
        if (n < block.size())
            break;
    }
    return l.finish();
}

} // namespace lekta
