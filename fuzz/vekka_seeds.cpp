// Writes the seed corpora of the image fuzz targets: for the reader, sound and damaged disks of
// every kind and size as the target lays them out (a picking byte, then the bytes from the track
// before the directory track on), and tapes and containers as they are; for the round trip, a
// few runs of adds and deletes.
#include "cli.hpp"
#include "vekka/image.hpp"
#include "vekka/write.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

// A failed write ends the program through write_file's exception.
bool write_all(const fs::path& dir, const std::vector<bytes>& seeds) {
    fs::create_directories(dir);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        char leaf[32];
        std::snprintf(leaf, sizeof leaf, "seed_%03zu", i);
        testsupport::write_file(dir / leaf, seeds[i]);
    }
    return true;
}

bytes filled(std::size_t n, unsigned seed) {
    bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 31 + seed);
    return b;
}

// The target's input for a disk: the picking byte, then the two tracks the target lays over.
bytes disk_seed(std::uint8_t pick, const vekka::image& img) {
    const unsigned dir_track = img.k == vekka::kind::d81 ? 40 : 18;
    std::size_t from = 0, to = 0;
    for (unsigned t = 1; t <= dir_track; ++t) {
        if (t < dir_track - 1)
            from += vekka::sectors_on(img.k, t) * 256u;
        to += vekka::sectors_on(img.k, t) * 256u;
    }
    bytes out(1 + to - from);
    out[0] = pick;
    std::copy(img.bytes.begin() + static_cast<std::ptrdiff_t>(from),
              img.bytes.begin() + static_cast<std::ptrdiff_t>(to), out.begin() + 1);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vekka_seeds <corpus-dir>\n");
        return 2;
    }
    const fs::path root(argv[1]);
    std::vector<bytes> images;
    struct kind_row {
        vekka::kind k;
        unsigned tracks;
        std::uint8_t pick;
    } kinds[] = {{vekka::kind::d64, 35, 0},
                 {vekka::kind::d64, 40, 3},
                 {vekka::kind::d71, 70, 4},
                 {vekka::kind::d81, 80, 7}};
    for (const kind_row& k : kinds) {
        vekka::image img = *vekka::open_image(vekka::format_disk(k.k, k.tracks, "SEED", "01"), {});
        images.push_back(disk_seed(k.pick, img));
        for (unsigned i = 0; i < 10; ++i) {
            std::string name = "FILE";
            name += std::to_string(i);
            (void)vekka::add_file(img, name, 0x82, filled(i * 300, i));
        }
        images.push_back(disk_seed(k.pick, img));
        // The same with its first file's chain looping back on itself.
        const vekka::file_entry& f = img.files[1];
        auto sec = *vekka::sector_of(img, f.track, f.sector);
        sec[0] = static_cast<std::uint8_t>(f.track);
        sec[1] = static_cast<std::uint8_t>(f.sector);
        images.push_back(disk_seed(k.pick, img));
    }
    const vekka::tape_file tape[] = {{"ONE", 0x82, filled(300, 1)}, {"TWO", 0x81, filled(2, 2)}};
    bytes t64 = vekka::make_t64("TAPE", tape);
    t64.insert(t64.begin(), std::uint8_t{8});
    images.push_back(t64);
    t64[1 + 64 + 4] = 0xFF; // a wrong end address
    images.push_back(t64);
    bytes p00 = vekka::make_p00("CONTAINER", 0, filled(700, 3));
    p00.insert(p00.begin(), std::uint8_t{26}); // 26 % 9 is 8: as it is, read as an S00
    images.push_back(p00);

    std::vector<bytes> runs = {
        {0, 5, 10, 3, 9, 1, 6, 200, 7, 0, 0, 0},
        {1, 1, 255, 63, 2, 255, 63, 0, 0, 0, 5, 3, 3},
        {2, 13, 0, 0, 17, 1, 1, 21, 2, 2, 0, 1, 0, 0, 2, 0},
        {0x80, 3, 255, 63, 7, 255, 63, 11, 255, 63, 15, 100, 10},
    };
    return write_all(root / "fuzz_vekka_image", images) &&
                   write_all(root / "fuzz_vekka_roundtrip", runs)
               ? 0
               : 1;
}
