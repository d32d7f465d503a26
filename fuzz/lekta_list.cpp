// Lists any bytes whole and in small pieces, and aborts when either listing differs from the
// plain byte-by-byte reference.
#include "fuzz_target.hpp"
#include "lekta/list.hpp"
#include "lekta_basic.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

std::string list_pieces(std::span<const std::uint8_t> in, std::size_t piece,
                        std::size_t out_capacity) {
    ulk::string_sink out;
    lekta::lister l(out, out_capacity);
    for (std::size_t i = 0; i < in.size(); i += piece) {
        if (!l.feed(in.subspan(i, std::min(piece, in.size() - i))))
            break;
    }
    if (!l.finish())
        std::abort();
    return out.text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    const std::string want = testsupport::lekta_reference(in);
    if (list_pieces(in, in.size() + 1, 4096) != want)
        std::abort();
    // Piece and buffer sizes taken from the input, so that every field gets split somewhere.
    const std::size_t piece = size == 0 ? 1 : 1 + std::size_t{data[size - 1]} % 13;
    const std::size_t capacity = size == 0 ? 1 : 1 + std::size_t{data[size / 2]} % 9;
    if (list_pieces(in, piece, capacity) != want)
        std::abort();
    return 0;
}
