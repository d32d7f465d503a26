// The listing of a tokenised BASIC program: load address, then lines of link, number and text,
// up to a zero link or the end of the input.
#pragma once

#include "common/files.hpp"
#include "common/sink.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace lekta {

// Bytes read from the file at a time, and bytes of listing handed to the sink at a time, at
// most; a small file gets buffers of its own size.
inline constexpr std::size_t default_block = 256 * 1024;

// Lists a program fed to it in pieces of any size; a field may be split between two pieces.
// Memory stays at one output buffer, however long the program or its lines.
class lister {
  public:
    explicit lister(ulk::byte_sink& out, std::size_t out_capacity = default_block);

    // Lists the next piece of the file. False once no more bytes are wanted: the end-of-program
    // marker has been read, or the sink failed.
    [[nodiscard]] bool feed(std::span<const std::uint8_t> bytes);

    // The input has ended (end of file or read error alike): ends a line cut within its text
    // with a newline and hands the rest of the listing to the sink. False when the sink failed.
    [[nodiscard]] bool finish();

    // The error number of the sink's failed write; 0 while none failed.
    int error() const { return error_; }

  private:
    enum class state { load_lo, load_hi, link_lo, link_hi, number_lo, number_hi, text, end };

    std::size_t lines(std::span<const std::uint8_t> bytes);
    void put_newline();
    void put_number(unsigned value);
    void flush();

    ulk::byte_sink& out_;
    std::size_t capacity_; // the buffer is handed on once it holds this much
    // capacity_ and room for one more write of up to 8 bytes; not filled, since every byte is
    // written before it is handed on.
    std::unique_ptr<std::uint8_t[]> buf_;
    std::size_t fill_ = 0;
    state state_ = state::load_lo;
    std::uint8_t low_ = 0; // low byte of the link or line number in hand
    int error_ = 0;        // from the first failed write; nothing is written after it
    bool finished_ = false;
};

// Reads a program from in, block_size bytes at a time (fewer for a file known to be smaller),
// and writes its listing to out. Stops at the end-of-program marker or at the end of the input;
// a read error counts as the end of the input. Returns 0, or the error number of the sink's
// failed write.
[[nodiscard]] int list(ulk::input_file& in, ulk::byte_sink& out,
                       std::size_t block_size = default_block);

} // namespace lekta
