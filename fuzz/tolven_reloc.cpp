// Relocates any bytes as a whole ulk file, in memory, with every extract choice. The first
// 17 bytes choose the new bases: a byte whose low four bits say which segments get one, then
// four signed 32-bit bases, low byte first. Shorter inputs are files relocated to no new base.
#include "fuzz_target.hpp"
#include "tolven/relocate.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t prefix = 17;

void require(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tolven::new_bases bases;
    const std::uint8_t* file = data;
    std::size_t file_size = size;
    if (size >= prefix) {
        for (std::size_t i = 0; i < 4; ++i) {
            std::uint32_t v = 0;
            for (std::size_t b = 0; b < 4; ++b)
                v |= std::uint32_t{data[1 + i * 4 + b]} << (8 * b);
            if ((data[0] >> i) & 1)
                bases.values[i] = static_cast<std::int32_t>(v);
        }
        file += prefix;
        file_size -= prefix;
    }

    std::vector<std::uint8_t> first;
    tolven::verdict first_verdict{};
    for (auto extract : {tolven::extract_choice::whole, tolven::extract_choice::text,
                         tolven::extract_choice::data}) {
        // An exactly sized buffer, so the sanitizer sees any byte touched outside it.
        std::vector<std::uint8_t> image(file, file + file_size);
        const tolven::relocation r = tolven::relocate(image, file_size, bases, extract);
        if (r.what == tolven::verdict::relocated) {
            require(r.out.data() >= image.data() &&
                    r.out.data() + r.out.size() <= image.data() + image.size());
            if (extract == tolven::extract_choice::whole)
                require(r.out.size() == file_size);
            // Deltas of 0 leave every byte as it was.
            if (std::all_of(r.deltas.values.begin(), r.deltas.values.end(),
                            [](std::int32_t d) { return d == 0; }))
                require(std::equal(image.begin(), image.end(), file, file + file_size));
        } else {
            require(r.out.empty());
        }
        // The extract choice changes what is written, never the relocation itself.
        if (extract == tolven::extract_choice::whole) {
            first = image;
            first_verdict = r.what;
        } else {
            require(r.what == first_verdict && image == first);
        }
    }
    return 0;
}
