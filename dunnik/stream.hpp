// Block-wise byte streams: sources that hand out blocks, and the two buffers the archive code
// reads and writes through; the sinks they write to are common/sink.hpp's.
#pragma once

#include "common/files.hpp"
#include "common/sink.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dunnik {

// Size of every block read from or written to a file: large enough that the system calls
// cost little next to the coding, small enough that a run holds only a few of them.
inline constexpr std::size_t block_size = 256 * 1024;

// Hands out the bytes of a file or a buffer one block at a time.
class byte_source {
  public:
    virtual ~byte_source() = default;
    // The next block; empty at the end of the data. A read error counts as the end.
    virtual std::span<const std::uint8_t> next() = 0;
};

// Reads a file in blocks of the storage's size through read, a call that fills a span and
// returns a ulk::read_result. A read error ends the data; error() then tells it apart from
// the end of the file.
template <class Read> class file_source final : public byte_source {
  public:
    file_source(Read read, std::span<std::uint8_t> storage) : read_(read), storage_(storage) {}
    std::span<const std::uint8_t> next() override {
        if (error_ != 0)
            return {};
        const ulk::read_result r = read_(storage_);
        error_ = r.error;
        return storage_.first(r.error != 0 ? 0 : r.count);
    }
    // The errno value of the read that failed, or 0.
    int error() const { return error_; }

  private:
    Read read_;
    std::span<std::uint8_t> storage_;
    int error_ = 0;
};

// Hands out a buffer in pieces of at most `chunk` bytes (the whole buffer when chunk is 0).
class memory_source final : public byte_source {
  public:
    explicit memory_source(std::span<const std::uint8_t> data, std::size_t chunk = 0)
        : data_(data), chunk_(chunk == 0 ? data.size() : chunk) {}
    std::span<const std::uint8_t> next() override;

  private:
    std::span<const std::uint8_t> data_;
    std::size_t chunk_;
};

// The sinks are the ones every program shares.
using ulk::byte_sink;
using ulk::file_sink;
using ulk::vector_sink;

// Reads a source through its blocks, one byte or one span at a time.
class in_buffer {
  public:
    explicit in_buffer(byte_source& src) : src_(src) {}
    // The bytes held and not yet taken, fetching the next block when none are left; empty
    // only at the end of the data.
    std::span<const std::uint8_t> window();
    // Takes the first n bytes of the window (n at most its size).
    void skip(std::size_t n) { pos_ += n; }
    // The next byte, or nothing at the end of the data.
    std::optional<std::uint8_t> get();

  private:
    byte_source& src_;
    std::span<const std::uint8_t> block_;
    std::size_t pos_ = 0;
};

// Collects output in a buffer and hands it to a sink in whole blocks. The first failed
// write is kept; from then on output is dropped.
class out_buffer {
  public:
    explicit out_buffer(std::size_t capacity = block_size) : buf_(capacity) {}
    // Starts writing to sink with an empty buffer and no error.
    void attach(byte_sink& sink);
    void put(std::uint8_t b) {
        if (pos_ == buf_.size())
            drain();
        buf_[pos_++] = b;
    }
    void put(std::span<const std::uint8_t> data);
    // Writes n copies of b.
    void fill(std::uint8_t b, std::size_t n);
    // Hands every held byte to the sink; 0 or the first error seen since attach.
    [[nodiscard]] int flush();
    // The first error seen since attach, or 0.
    int error() const { return error_; }
    // The number of bytes held and not yet handed to the sink.
    std::size_t held() const { return pos_; }
    // Drops the held bytes after the first n (n at most held()).
    void drop_to(std::size_t n) { pos_ = n < pos_ ? n : pos_; }

  private:
    void drain();
    std::vector<std::uint8_t> buf_;
    std::size_t pos_ = 0;
    byte_sink* sink_ = nullptr;
    int error_ = 0;
};

} // namespace dunnik
