// Reads any bytes as an archive, whole and in small pieces, and holds both walks against the
// byte-by-byte reference reader.
#include "archive_builder.hpp"
#include "dunnik/archive.hpp"
#include "dunnik/stream.hpp"
#include "fuzz_target.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

namespace arc = testsupport::arc;

arc::contents walk(std::span<const std::uint8_t> data, std::size_t chunk, bool keep_data) {
    arc::contents c;
    dunnik::memory_source src(data, chunk);
    dunnik::in_buffer in(src);
    if (dunnik::check_archive(in) != dunnik::result::complete) {
        c.rejected = true;
        return c;
    }
    dunnik::out_buffer out(32);
    std::string name;
    while (dunnik::read_name(in, name) == dunnik::result::complete) {
        arc::entry e;
        e.name = name;
        dunnik::vector_sink sink(e.data);
        out.attach(sink);
        const dunnik::result r = dunnik::read_data(in, keep_data ? &out : nullptr);
        if (out.flush() != 0)
            std::abort();
        if (r != dunnik::result::complete && r != dunnik::result::cut_short)
            std::abort();
        e.complete = r == dunnik::result::complete;
        c.entries.push_back(e);
        if (!e.complete)
            break;
    }
    return c;
}

bool same(const arc::contents& a, const arc::contents& b, bool with_data) {
    if (a.rejected != b.rejected || a.entries.size() != b.entries.size())
        return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const auto& x = a.entries[i];
        const auto& y = b.entries[i];
        if (x.name != y.name || x.complete != y.complete || (with_data && x.data != y.data))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    if (size > dunnik::max_name)
        return 0; // longer names are cut by the reader, not by the reference
    const arc::contents want =
        arc::reference_decode(std::vector<std::uint8_t>(in.begin(), in.end()));
    if (!same(walk(in, 0, true), want, true))
        std::abort();
    if (!same(walk(in, 3, true), want, true))
        std::abort();
    if (!same(walk(in, 1, false), want, false))
        std::abort();
    return 0;
}
