// The listing that tokenises back to the very program it was made from: keywords where the
// tokeniser reads keywords, every other byte as a character, and a code between braces for
// each character that a plain one would not bring back.
#pragma once

#include "atkel/codes.hpp"
#include "common/sink.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace atkel {

// Lists a program file fed to it in pieces of any size: load address, then lines of link,
// number and text, up to a zero link or the end of the input. Line numbers and the one space
// behind them as lekta writes them. Memory stays at one output buffer and a few bytes held back,
// however long the program or its lines.
class lister {
  public:
    static constexpr std::size_t default_block = 256 * 1024;

    explicit lister(ulk::byte_sink& out, letters l = letters::plain,
                    std::size_t out_capacity = default_block);

    // Lists the next piece of the file. False once no more bytes are wanted: the end-of-program
    // marker has been read, or the sink failed.
    [[nodiscard]] bool feed(std::span<const std::uint8_t> bytes);

    // The input has ended: lists a line cut within its text as far as it goes, and hands the
    // rest of the listing to the sink. False when the sink failed.
    [[nodiscard]] bool finish();

    // The error number of the sink's failed write; 0 while none failed.
    [[nodiscard]] int error() const { return error_; }

  private:
    enum class state { load_lo, load_hi, link_lo, link_hi, number_lo, number_hi, text, end };

    // Bytes that must follow a byte of text before it is listed: what the longest keyword
    // needs to be told from the text behind it.
    static constexpr std::size_t look_ahead = 9;
    // Room behind the capacity for what one step of the listing writes at most.
    static constexpr std::size_t slack = 256;

    std::size_t run(std::span<const std::uint8_t> data, bool last);
    void hold(std::span<const std::uint8_t> rest);
    void flush();

    ulk::byte_sink& out_;
    letters letters_;
    std::size_t capacity_;
    std::unique_ptr<std::uint8_t[]> buf_; // capacity_ and room for the largest single write
    std::size_t fill_ = 0;
    state state_ = state::load_lo;
    std::uint8_t low_ = 0;
    std::uint8_t where_ = 0;                       // the walk's state within a line's text
    std::array<std::uint8_t, look_ahead> carry_{}; // bytes held back until look_ahead follow
    std::size_t carry_size_ = 0;
    int error_ = 0;
    bool finished_ = false;
};

// The listing of a whole program held in memory.
[[nodiscard]] std::vector<std::uint8_t> list_program(std::span<const std::uint8_t> program,
                                                     letters l = letters::plain);

} // namespace atkel
