#include "vekka/write.hpp"

#include <algorithm>
#include <utility>

namespace vekka {

namespace {

constexpr std::uint8_t pad = 0xA0;

unsigned track_free(const image& img, unsigned t) {
    return img.bytes[bam_of(img, t).count];
}

// The first free sector of track t from sector `from` on, wrapping round; nothing when full.
std::optional<unsigned> free_from(const image& img, unsigned t, unsigned from) {
    const unsigned n = sectors_on(img.k, t);
    for (unsigned i = 0; i < n; ++i) {
        const unsigned s = (from + i) % n;
        if (bam_free(img, t, s))
            return s;
    }
    return std::nullopt;
}

// The tracks a file may use, nearest the directory track first: below, then above, one step
// further each time. A 1571 fills its first side before its second, whose centre is track 53.
std::vector<unsigned> nearest_tracks(const image& img) {
    const geometry g = geometry_of(img.k, img.tracks);
    std::vector<unsigned> order;
    const auto around = [&](unsigned centre, unsigned lo, unsigned hi) {
        for (unsigned d = 1; d <= hi - lo; ++d) {
            if (centre >= lo + d)
                order.push_back(centre - d);
            if (centre + d <= hi)
                order.push_back(centre + d);
        }
    };
    if (img.k == kind::d71) {
        around(18, 1, 35);
        around(53, 36, 70);
    } else {
        around(g.dir_track, 1, g.tracks);
    }
    return order;
}

// The centre of the side that track t is on, and that side's first and last track.
struct side {
    unsigned centre, lo, hi;
};
side side_of(const image& img, unsigned t) {
    const geometry g = geometry_of(img.k, img.tracks);
    if (img.k == kind::d71)
        return t > 35 ? side{53, 36, 70} : side{18, 1, 35};
    return {g.dir_track, 1, g.tracks};
}

// The sector after (t, s) in a file, as the drive picks it: the interleave further on the same
// track (one less after a wrap on the 1541 and 1571), else the next track away from the
// directory track, else the nearest track with a free sector. The disk has a free sector.
std::pair<unsigned, unsigned> next_sector(const image& img, unsigned t, unsigned s) {
    const geometry g = geometry_of(img.k, img.tracks);
    if (track_free(img, t) > 0) {
        const unsigned n = sectors_on(img.k, t);
        unsigned want = s + g.interleave;
        if (want >= n) {
            want -= n;
            if (img.k != kind::d81 && want > 0)
                --want;
        }
        if (const auto found = free_from(img, t, want))
            return {t, *found};
    }
    const side sd = side_of(img, t);
    if (t < sd.centre) {
        for (unsigned u = t - 1; u >= sd.lo; --u) {
            if (track_free(img, u) > 0)
                return {u, *free_from(img, u, 0)};
        }
    } else {
        for (unsigned u = t + 1; u <= sd.hi; ++u) {
            if (u != g.reserved_track && track_free(img, u) > 0)
                return {u, *free_from(img, u, 0)};
        }
    }
    for (const unsigned u : nearest_tracks(img)) {
        if (u != g.reserved_track && track_free(img, u) > 0)
            return {u, *free_from(img, u, 0)};
    }
    return {0, 0}; // not reached: the caller counted the free sectors first
}

// The first free directory slot: its sector and number, or a new sector on the directory
// track linked behind the last one; nothing when the directory is full.
std::optional<std::pair<std::pair<unsigned, unsigned>, unsigned>> free_slot(image& img) {
    for (const auto& [t, s] : img.dir_chain) {
        const std::span<const std::uint8_t> b = *sector_of(std::as_const(img), t, s);
        for (unsigned slot = 0; slot < 8; ++slot) {
            if (b[slot * 32 + 2] == 0)
                return std::pair{std::pair{t, s}, slot};
        }
    }
    const geometry g = geometry_of(img.k, img.tracks);
    const auto [lt, ls] = img.dir_chain.back();
    if (lt != g.dir_track)
        return std::nullopt;
    const unsigned n = sectors_on(img.k, lt);
    const auto found = free_from(img, lt, (ls + g.dir_interleave) % n);
    if (!found)
        return std::nullopt;
    bam_set(img, lt, *found, false);
    std::span<std::uint8_t> last = *sector_of(img, lt, ls);
    last[0] = static_cast<std::uint8_t>(lt);
    last[1] = static_cast<std::uint8_t>(*found);
    std::span<std::uint8_t> fresh = *sector_of(img, lt, *found);
    std::fill(fresh.begin(), fresh.end(), std::uint8_t{0});
    fresh[1] = 0xFF;
    img.dir_chain.emplace_back(lt, *found);
    return std::pair{std::pair{lt, *found}, 0u};
}

bool dir_has_room(const image& img) {
    for (const auto& [t, s] : img.dir_chain) {
        const std::span<const std::uint8_t> b = *sector_of(img, t, s);
        for (unsigned slot = 0; slot < 8; ++slot) {
            if (b[slot * 32 + 2] == 0)
                return true;
        }
    }
    const geometry g = geometry_of(img.k, img.tracks);
    return img.dir_chain.back().first == g.dir_track && track_free(img, g.dir_track) > 0;
}

void put_name(std::span<std::uint8_t> field, std::string_view name, std::uint8_t filler) {
    std::fill(field.begin(), field.end(), filler);
    std::copy_n(name.begin(), std::min(name.size(), field.size()), field.begin());
}

} // namespace

std::vector<std::uint8_t> format_disk(kind k, unsigned tracks, std::string_view name,
                                      std::string_view id) {
    image img;
    img.k = k;
    img.tracks = geometry_of(k, tracks).tracks;
    img.bytes.assign(disk_size(k, img.tracks, false), 0);
    const geometry g = geometry_of(k, img.tracks);
    std::span<std::uint8_t> hdr = *sector_of(img, g.dir_track, 0);
    std::span<std::uint8_t> dir = *sector_of(img, g.dir_track, g.first_dir);
    dir[1] = 0xFF;
    if (k == kind::d81) {
        hdr[0] = 40;
        hdr[1] = 3;
        hdr[2] = 'D';
        put_name(hdr.subspan(0x04, 16), name, pad);
        hdr[0x14] = hdr[0x15] = pad;
        put_name(hdr.subspan(0x16, 2), id, pad);
        hdr[0x18] = pad;
        hdr[0x19] = '3';
        hdr[0x1A] = 'D';
        hdr[0x1B] = hdr[0x1C] = pad;
        for (unsigned s = 1; s <= 2; ++s) {
            std::span<std::uint8_t> bam = *sector_of(img, 40, s);
            bam[0] = s == 1 ? 40 : 0;
            bam[1] = s == 1 ? 2 : 0xFF;
            bam[2] = 'D';
            bam[3] = 0xBB;
            put_name(bam.subspan(4, 2), id, pad);
            bam[6] = 0xC0;
        }
    } else {
        hdr[0] = 18;
        hdr[1] = 1;
        hdr[2] = 'A';
        hdr[3] = k == kind::d71 ? 0x80 : 0;
        put_name(hdr.subspan(0x90, 16), name, pad);
        hdr[0xA0] = hdr[0xA1] = pad;
        put_name(hdr.subspan(0xA2, 2), id, pad);
        hdr[0xA4] = pad;
        hdr[0xA5] = '2';
        hdr[0xA6] = 'A';
        std::fill(hdr.begin() + 0xA7, hdr.begin() + 0xAB, pad);
    }
    // Every sector free, then the system's own taken.
    for (unsigned t = 1; t <= img.tracks; ++t) {
        const bam_place p = bam_of(img, t);
        img.bytes[p.count] = 0;
        for (unsigned s = 0; s < sectors_on(k, t); ++s) {
            if (t != g.reserved_track)
                bam_set(img, t, s, true);
        }
    }
    bam_set(img, g.dir_track, 0, false);
    bam_set(img, g.dir_track, g.first_dir, false);
    if (k == kind::d81) {
        bam_set(img, 40, 1, false);
        bam_set(img, 40, 2, false);
    }
    return std::move(img.bytes);
}

std::optional<add_refusal> add_file(image& img, std::string_view name, std::uint8_t type,
                                    std::span<const std::uint8_t> data) {
    const unsigned needed = std::max<unsigned>(1, static_cast<unsigned>((data.size() + 253) / 254));
    // The directory's new sector, if one is needed, comes from the directory track only.
    if (!dir_has_room(img))
        return add_refusal{add_refusal::directory_full, needed, blocks_free(img)};
    const unsigned available = blocks_free(img);
    if (needed > available)
        return add_refusal{add_refusal::disk_full, needed, available};
    const auto where = free_slot(img);
    const geometry g = geometry_of(img.k, img.tracks);
    // The first sector: the first free one on the free track nearest the directory track.
    unsigned t = 0, s = 0;
    for (const unsigned u : nearest_tracks(img)) {
        if (u != g.reserved_track && track_free(img, u) > 0) {
            t = u;
            s = *free_from(img, u, 0);
            break;
        }
    }
    const unsigned first_t = t, first_s = s;
    std::size_t done = 0;
    for (unsigned i = 0; i < needed; ++i) {
        bam_set(img, t, s, false);
        std::span<std::uint8_t> sec = *sector_of(img, t, s);
        std::fill(sec.begin(), sec.end(), std::uint8_t{0});
        const std::size_t take = std::min<std::size_t>(254, data.size() - done);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), take, sec.begin() + 2);
        done += take;
        if (i + 1 == needed) {
            sec[0] = 0;
            sec[1] = static_cast<std::uint8_t>(take + 1);
        } else {
            const auto [nt, ns] = next_sector(img, t, s);
            sec[0] = static_cast<std::uint8_t>(nt);
            sec[1] = static_cast<std::uint8_t>(ns);
            t = nt;
            s = ns;
        }
    }
    const auto [dts, slot] = *where;
    std::span<std::uint8_t> e = sector_of(img, dts.first, dts.second)->subspan(slot * 32, 32);
    std::fill(e.begin() + 2, e.end(), std::uint8_t{0});
    e[2] = type;
    e[3] = static_cast<std::uint8_t>(first_t);
    e[4] = static_cast<std::uint8_t>(first_s);
    put_name(e.subspan(5, 16), name, pad);
    e[0x1E] = static_cast<std::uint8_t>(needed & 0xFF);
    e[0x1F] = static_cast<std::uint8_t>(needed >> 8);
    reread(img);
    return std::nullopt;
}

void delete_file(image& img, const file_entry& f) {
    const unsigned ft = f.type & 7;
    const auto free_chain = [&](unsigned t, unsigned s) {
        for (const auto& [ct, cs] : follow_chain(img, t, s, false).sectors)
            bam_set(img, ct, cs, true);
    };
    if (ft > type_rel) {
        for (unsigned t = 1, n = 0; t <= img.tracks; ++t) {
            for (unsigned s = 0; s < sectors_on(img.k, t); ++s, ++n) {
                const unsigned first = sector_index(img, f.track, f.sector);
                if (n >= first && n < first + f.blocks)
                    bam_set(img, t, s, true);
            }
        }
    } else if (!(ft == type_del && f.track == 0)) {
        free_chain(f.track, f.sector);
        if (ft == type_rel && f.side_track != 0)
            free_chain(f.side_track, f.side_sector);
    }
    (*sector_of(img, f.dir_track, f.dir_sector))[f.slot * 32 + 2] = 0;
}

void reread(image& img) {
    img.files.clear();
    img.faults.clear();
    img.dir_chain.clear();
    std::vector<std::uint8_t> bytes = std::move(img.bytes);
    img = *open_image(std::move(bytes), {});
}

std::vector<std::uint8_t> make_t64(std::string_view tape_name, std::span<const tape_file> files) {
    const std::size_t entries = std::max<std::size_t>(1, files.size());
    std::vector<std::uint8_t> out(64 + 32 * entries, 0);
    static constexpr char sig[] = "C64S tape image file";
    std::copy_n(sig, sizeof sig - 1, out.begin());
    out[32] = 0x01;
    out[33] = 0x01;
    out[34] = static_cast<std::uint8_t>(entries & 0xFF);
    out[35] = static_cast<std::uint8_t>(entries >> 8);
    out[36] = static_cast<std::uint8_t>(files.size() & 0xFF);
    out[37] = static_cast<std::uint8_t>(files.size() >> 8);
    put_name(std::span(out).subspan(40, 24), tape_name, 0x20);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const tape_file& f = files[i];
        const std::size_t length = f.bytes.size() - 2;
        const unsigned load = static_cast<unsigned>(f.bytes[0] | f.bytes[1] << 8);
        const unsigned end = static_cast<unsigned>((load + length) & 0xFFFF);
        const std::size_t offset = out.size();
        std::span<std::uint8_t> e = std::span(out).subspan(64 + 32 * i, 32);
        e[0] = 1;
        e[1] = f.type;
        e[2] = static_cast<std::uint8_t>(load & 0xFF);
        e[3] = static_cast<std::uint8_t>(load >> 8);
        e[4] = static_cast<std::uint8_t>(end & 0xFF);
        e[5] = static_cast<std::uint8_t>(end >> 8);
        for (unsigned b = 0; b < 4; ++b)
            e[8 + b] = static_cast<std::uint8_t>(offset >> (8 * b));
        put_name(e.subspan(16, 16), f.name, 0x20);
        out.insert(out.end(), f.bytes.begin() + 2, f.bytes.end());
    }
    return out;
}

std::vector<std::uint8_t> make_p00(std::string_view name, std::uint8_t record_length,
                                   std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out(26, 0);
    static constexpr char sig[] = "C64File";
    std::copy_n(sig, sizeof sig, out.begin());
    put_name(std::span(out).subspan(8, 16), name, 0);
    out[25] = record_length;
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

} // namespace vekka
