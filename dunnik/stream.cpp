#include "stream.hpp"

#include <algorithm>
#include <cstring>

namespace dunnik {

std::span<const std::uint8_t> memory_source::next() {
    const std::size_t n = std::min(chunk_, data_.size());
    const auto piece = data_.first(n);
    data_ = data_.subspan(n);
    return piece;
}

std::span<const std::uint8_t> in_buffer::window() {
    if (pos_ == block_.size()) {
        block_ = src_.next();
        pos_ = 0;
    }
    return block_.subspan(pos_);
}

std::optional<std::uint8_t> in_buffer::get() {
    const auto w = window();
    if (w.empty())
        return std::nullopt;
    ++pos_;
    return w[0];
}

void out_buffer::attach(byte_sink& sink) {
    sink_ = &sink;
    pos_ = 0;
    error_ = 0;
}

void out_buffer::drain() {
    if (error_ == 0 && sink_ != nullptr)
        error_ = sink_->write(std::span<const std::uint8_t>(buf_).first(pos_));
    pos_ = 0;
}

void out_buffer::put(std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        if (pos_ == buf_.size())
            drain();
        const std::size_t n = std::min(data.size(), buf_.size() - pos_);
        std::memcpy(buf_.data() + pos_, data.data(), n);
        pos_ += n;
        data = data.subspan(n);
    }
}

void out_buffer::fill(std::uint8_t b, std::size_t n) {
    while (n > 0) {
        if (pos_ == buf_.size())
            drain();
        const std::size_t k = std::min(n, buf_.size() - pos_);
        std::memset(buf_.data() + pos_, b, k);
        pos_ += k;
        n -= k;
    }
}

int out_buffer::flush() {
    drain();
    return error_;
}

} // namespace dunnik
