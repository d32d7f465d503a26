// Where a program's output blocks go: a file, a stream or memory, behind one interface that
// reports a failed write by its error number, taken at the write that failed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace ulk {

// Takes whole blocks of bytes.
class byte_sink {
  public:
    virtual ~byte_sink() = default;
    // Writes all of data; 0, or the error number of the write that failed.
    [[nodiscard]] virtual int write(std::span<const std::uint8_t> data) = 0;
};

// Writes to a stdio stream.
class stream_sink final : public byte_sink {
  public:
    explicit stream_sink(std::FILE& f) : f_(f) {}
    [[nodiscard]] int write(std::span<const std::uint8_t> data) override;

  private:
    std::FILE& f_;
};

// Writes to a file of the file layer, or anything else whose write takes a span of bytes and
// returns 0 or an error number.
template <class File> class file_sink final : public byte_sink {
  public:
    explicit file_sink(File& f) : f_(f) {}
    [[nodiscard]] int write(std::span<const std::uint8_t> data) override { return f_.write(data); }

  private:
    File& f_;
};

// Appends to a vector.
class vector_sink final : public byte_sink {
  public:
    explicit vector_sink(std::vector<std::uint8_t>& out) : out_(out) {}
    [[nodiscard]] int write(std::span<const std::uint8_t> data) override;

  private:
    std::vector<std::uint8_t>& out_;
};

// Keeps everything written as text.
class string_sink final : public byte_sink {
  public:
    [[nodiscard]] int write(std::span<const std::uint8_t> data) override;
    std::string text;
};

} // namespace ulk
