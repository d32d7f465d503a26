// Scans any bytes with each kind of block the build has and checks every answer against a
// plain loop over the bytes: the end of a run, the next escape or run of four, and the masks.
#include "common/scan.hpp"
#include "fuzz_target.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

template <class V> void check(std::span<const std::uint8_t> d) {
    const std::uint8_t escape = d.empty() ? 0xF7 : d[0];
    // Starts spread over the data: all of the first blocks, then every seventh.
    for (std::size_t from = 0; from <= d.size(); from += from < 48 ? 1 : 7) {
        const std::uint8_t b = from < d.size() ? d[from] : 0;
        std::size_t end = from;
        while (end < d.size() && d[end] == b)
            ++end;
        if (ulk::scan::run_end<V>(d, from, b) != end)
            std::abort();
        if (d.size() < 3 || from > d.size() - 3)
            continue;
        const std::size_t limit = d.size() - 3 - (d.size() - 3 - from) % 5;
        std::size_t p = from;
        while (p < limit && d[p] != escape &&
               !(d[p + 1] == d[p] && d[p + 2] == d[p] && d[p + 3] == d[p]))
            ++p;
        if (ulk::scan::find_run_or<V>(d, from, limit, escape) != p)
            std::abort();
    }
    for (std::size_t at = 0; d.size() - at >= ulk::scan::block; ++at) {
        ulk::scan::mask want = 0;
        for (std::size_t k = 0; k < ulk::scan::block; ++k)
            if (d[at + k] == 0 || d[at + k] >= 0x80)
                want |= ulk::scan::mask{1} << k;
        if (ulk::scan::zero_or_high<V>(V::load(d, at)) != want)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> d(data, size);
    check<ulk::scan::portable>(d);
#ifdef ULK_SCAN_SSE2
    check<ulk::scan::sse2>(d);
#endif
    return 0;
}
