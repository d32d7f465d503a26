// Codes any bytes as an entry, in pieces of a size the first byte picks, and checks that the
// coded data is what the rules give and that decoding it gives back the input exactly.
#include "archive_builder.hpp"
#include "dunnik/archive.hpp"
#include "dunnik/stream.hpp"
#include "fuzz_target.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data, std::size_t chunk) {
    std::vector<std::uint8_t> out;
    dunnik::vector_sink sink(out);
    dunnik::out_buffer buf(64);
    buf.attach(sink);
    dunnik::start_archive(buf);
    dunnik::memory_source src(data, chunk);
    const std::uint8_t name[] = {'f', '/', 'z'};
    dunnik::write_entry(buf, name, src);
    if (buf.flush() != 0)
        std::abort();
    return out;
}

std::vector<std::uint8_t> decode(std::span<const std::uint8_t> archive, std::size_t chunk) {
    std::vector<std::uint8_t> data;
    dunnik::memory_source src(archive, chunk);
    dunnik::in_buffer in(src);
    if (dunnik::check_archive(in) != dunnik::result::complete)
        std::abort();
    std::string name;
    if (dunnik::read_name(in, name) != dunnik::result::complete || name != "f/z")
        std::abort();
    dunnik::vector_sink sink(data);
    dunnik::out_buffer out(48);
    out.attach(sink);
    if (dunnik::read_data(in, &out) != dunnik::result::complete || out.flush() != 0)
        std::abort();
    if (dunnik::read_name(in, name) != dunnik::result::end_of_archive)
        std::abort();
    return data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    const std::size_t chunk = size == 0 ? 1 : 1 + std::size_t{data[0]} % 13;
    const auto whole = encode(in, 0);
    if (encode(in, chunk) != whole)
        std::abort();
    const auto want = testsupport::arc::builder()
                          .entry("f/z", std::vector<std::uint8_t>(in.begin(), in.end()))
                          .get();
    if (whole != want)
        std::abort();
    if (decode(whole, 0) != std::vector<std::uint8_t>(in.begin(), in.end()))
        std::abort();
    if (decode(whole, chunk) != std::vector<std::uint8_t>(in.begin(), in.end()))
        std::abort();
    return 0;
}
