// Adds and deletes files on a new disk as the input says and holds the image against a plain
// model after every step: the check finds it sound, the free blocks are what the files leave,
// and every file extracts to exactly the bytes added.
#include "fuzz_target.hpp"
#include "vekka/image.hpp"
#include "vekka/write.hpp"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static constexpr vekka::kind kinds[] = {vekka::kind::d64, vekka::kind::d71, vekka::kind::d81};
    const vekka::kind k = kinds[data[0] % 3];
    const unsigned tracks = (data[0] & 0x80) != 0 ? 40 : 35;
    std::optional<vekka::image> img =
        vekka::open_image(vekka::format_disk(k, tracks, "RT", "01"), {});
    const unsigned empty_free = vekka::blocks_free(*img);
    std::map<std::string, std::vector<std::uint8_t>> model;
    std::size_t i = 1;
    while (i + 2 < size) {
        const std::uint8_t op = data[i];
        const std::uint8_t a = data[i + 1];
        const std::uint8_t b = data[i + 2];
        i += 3;
        if ((op & 3) != 0) {
            // Add: a name from op, a size from a and b (up to about 255 blocks), bytes from i on.
            std::string name(1, 'F');
            name += std::to_string(op >> 2);
            if (model.count(name) != 0)
                continue;
            const std::size_t n =
                static_cast<std::size_t>(a) * (b % 64u + 1u) * ((op & 2) != 0 ? 4u : 1u);
            std::vector<std::uint8_t> bytes(n);
            for (std::size_t j = 0; j < n; ++j)
                bytes[j] = data[(i + j) % size];
            const auto refused = vekka::add_file(*img, name, 0x82, bytes);
            if (!refused)
                model[name] = std::move(bytes);
            else if (refused->why == vekka::add_refusal::disk_full &&
                     refused->needed <= refused->free)
                std::abort();
        } else if (!img->files.empty()) {
            const vekka::file_entry f = img->files[a % img->files.size()];
            vekka::delete_file(*img, f);
            vekka::reread(*img);
            model.erase(f.name);
        }
        if (!vekka::check_image(*img).empty() || img->files.size() != model.size())
            std::abort();
        unsigned used = 0;
        for (const vekka::file_entry& f : img->files) {
            const vekka::file_bytes_result r = vekka::file_bytes(*img, f);
            if (!r.ok || r.data != model[f.name])
                std::abort();
            used += f.blocks;
        }
        if (vekka::blocks_free(*img) + used != empty_free)
            std::abort();
    }
    return 0;
}
