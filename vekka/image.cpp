#include "vekka/image.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vekka {

namespace {

constexpr std::size_t sector_size = 256;
constexpr std::uint8_t pad = 0xA0;

std::string at_ts(unsigned t, unsigned s) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "track %u sector %u", t, s);
    return buf;
}

unsigned first_sector(kind k, unsigned t) {
    unsigned n = 0;
    for (unsigned i = 1; i < t; ++i)
        n += sectors_on(k, i);
    return n;
}

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t off) {
    if (off + 2 > b.size())
        return 0;
    return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t off) {
    if (off + 4 > b.size())
        return 0;
    return static_cast<std::uint32_t>(b[off]) | static_cast<std::uint32_t>(b[off + 1]) << 8 |
           static_cast<std::uint32_t>(b[off + 2]) << 16 |
           static_cast<std::uint32_t>(b[off + 3]) << 24;
}

// A name field's bytes without the padding bytes at its end.
std::string trimmed(std::span<const std::uint8_t> field, bool spaces_too, bool zeros_too) {
    std::size_t n = field.size();
    while (n > 0 && (field[n - 1] == pad || (spaces_too && field[n - 1] == 0x20) ||
                     (zeros_too && field[n - 1] == 0)))
        --n;
    return std::string(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(n));
}

fault file_fault(const std::string& name, std::string text, bool warning = false) {
    return fault{true, name, std::move(text), warning};
}

fault image_fault(std::string text) {
    return fault{false, {}, std::move(text), false};
}

bool is_disk(kind k) {
    return k == kind::d64 || k == kind::d71 || k == kind::d81;
}

unsigned ceil_blocks(std::size_t n) {
    return static_cast<unsigned>((n + 253) / 254);
}

void read_directory(image& img) {
    const geometry g = geometry_of(img.k, img.tracks);
    std::vector<bool> seen(total_sectors(img.k, img.tracks), false);
    unsigned t = g.dir_track;
    unsigned s = g.first_dir;
    while (t != 0) {
        const auto sec = sector_of(std::as_const(img), t, s);
        if (!sec) {
            const auto [pt, ps] = img.dir_chain.empty() ? std::pair{t, s} : img.dir_chain.back();
            img.faults.push_back(image_fault("directory: " + at_ts(pt, ps) + " links to " +
                                             at_ts(t, s) + ", which does not exist"));
            return;
        }
        const unsigned idx = sector_index(img, t, s);
        if (seen[idx]) {
            img.faults.push_back(image_fault("directory loops at " + at_ts(t, s)));
            return;
        }
        seen[idx] = true;
        img.dir_chain.emplace_back(t, s);
        const std::span<const std::uint8_t> b = *sec;
        for (unsigned slot = 0; slot < 8; ++slot) {
            const std::span<const std::uint8_t> e = b.subspan(slot * 32, 32);
            if (e[2] == 0)
                continue; // scratched or never used
            file_entry f;
            f.type = e[2];
            f.track = e[3];
            f.sector = e[4];
            f.name = trimmed(e.subspan(5, 16), false, false);
            f.side_track = e[0x15];
            f.side_sector = e[0x16];
            f.record_length = e[0x17];
            f.blocks = le16(e, 0x1E);
            f.dir_track = t;
            f.dir_sector = s;
            f.slot = slot;
            img.files.push_back(std::move(f));
        }
        t = b[0];
        s = b[1];
    }
}

void read_disk_header(image& img) {
    std::span<const std::uint8_t> hdr;
    std::size_t name_at = 0x90, id_at = 0xA2;
    if (img.k == kind::d81) {
        hdr = *sector_of(std::as_const(img), 40, 0);
        name_at = 0x04;
        id_at = 0x16;
    } else {
        hdr = *sector_of(std::as_const(img), 18, 0);
    }
    img.header_name.assign(hdr.begin() + static_cast<std::ptrdiff_t>(name_at),
                           hdr.begin() + static_cast<std::ptrdiff_t>(name_at + 16));
    img.header_id.assign(hdr.begin() + static_cast<std::ptrdiff_t>(id_at),
                         hdr.begin() + static_cast<std::ptrdiff_t>(id_at + 5));
    if (img.k == kind::d64 && img.tracks == 40) {
        // The extended DOSes keep tracks 36 to 40 at 0xC0; some only at 0xAC.
        const auto all_zero = [&](std::size_t from) {
            return std::all_of(hdr.begin() + static_cast<std::ptrdiff_t>(from),
                               hdr.begin() + static_cast<std::ptrdiff_t>(from + 20),
                               [](std::uint8_t v) { return v == 0; });
        };
        img.bam40 = all_zero(0xC0) && !all_zero(0xAC) ? 0xAC : 0xC0;
    }
}

std::uint8_t type_from_extension(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 >= file_name.size())
        return type_closed | type_prg;
    switch (file_name[dot + 1]) {
    case 'S':
    case 's':
        return type_closed | type_seq;
    case 'U':
    case 'u':
        return type_closed | type_usr;
    case 'R':
    case 'r':
        return type_closed | type_rel;
    case 'D':
    case 'd':
        return type_closed | type_del;
    default:
        return type_closed | type_prg;
    }
}

void read_p00(image& img, std::string_view file_name) {
    const std::span<const std::uint8_t> b = img.bytes;
    file_entry f;
    // The name ends at its first zero byte; a 0xA0 padding is taken off too.
    const std::span<const std::uint8_t> field = b.subspan(8, 16);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    f.name = trimmed(field.first(static_cast<std::size_t>(end - field.begin())), false, false);
    f.type = type_from_extension(file_name);
    f.record_length = b[25];
    f.offset = 26;
    f.length = b.size() - 26;
    f.blocks = std::max(1u, ceil_blocks(f.length));
    img.container_type = f.type;
    img.header_name = f.name;
    img.header_id = "P00";
    img.files.push_back(std::move(f));
}

void read_t64(image& img) {
    const std::span<const std::uint8_t> b = img.bytes;
    img.header_name = trimmed(b.subspan(40, 24), true, true);
    img.header_id = "T64";
    std::size_t count = le16(b, 34);
    if (count == 0)
        count = le16(b, 36);
    const std::size_t room = (b.size() - 64) / 32;
    if (count > room) {
        img.faults.push_back(image_fault("tape directory runs past the end of the image"));
        count = room;
    }
    // Each entry's data ends at the next entry's data or the end of the image.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const std::uint8_t> e = b.subspan(64 + i * 32, 32);
        if (e[0] != 0)
            starts.push_back(le32(e, 8));
    }
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const std::uint8_t> e = b.subspan(64 + i * 32, 32);
        if (e[0] == 0)
            continue;
        file_entry f;
        f.name = trimmed(e.subspan(16, 16), true, false);
        f.type = (e[1] & 0x80) != 0 ? static_cast<std::uint8_t>(type_closed | (e[1] & 7))
                                    : static_cast<std::uint8_t>(type_closed | type_prg);
        f.load = le16(e, 2);
        f.has_load = true;
        const unsigned end = le16(e, 4);
        f.offset = le32(e, 8);
        // An end of 0 is the end of memory; an end below the start is a wrong one.
        std::size_t stated = end >= f.load ? end - f.load : end == 0 ? 0x10000u - f.load : b.size();
        if (f.offset > b.size()) {
            img.faults.push_back(file_fault(f.name, "data begins past the end of the image"));
            continue;
        }
        const auto next = std::upper_bound(starts.begin(), starts.end(), f.offset);
        const std::size_t limit =
            std::min<std::size_t>(next == starts.end() ? b.size() : *next, b.size()) - f.offset;
        if (stated > limit) {
            char buf[96];
            std::snprintf(buf, sizeof buf,
                          "warning: end address $%04X runs past the data, length taken as %zu", end,
                          limit);
            img.faults.push_back(file_fault(f.name, buf, true));
            stated = limit;
        }
        f.length = stated;
        f.blocks = ceil_blocks(f.length + 2);
        img.files.push_back(std::move(f));
    }
}

} // namespace

unsigned sectors_on(kind k, unsigned t) {
    switch (k) {
    case kind::d64:
        return t == 0 || t > 40 ? 0 : t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17;
    case kind::d71:
        return t == 0 || t > 70 ? 0 : sectors_on(kind::d64, t > 35 ? t - 35 : t);
    case kind::d81:
        return t == 0 || t > 80 ? 0 : 40;
    default:
        return 0;
    }
}

geometry geometry_of(kind k, unsigned tracks) {
    switch (k) {
    case kind::d71:
        return {70, 18, 1, 6, 3, 53};
    case kind::d81:
        return {80, 40, 3, 1, 1, 0};
    default:
        return {tracks == 40 ? 40u : 35u, 18, 1, 10, 3, 0};
    }
}

unsigned total_sectors(kind k, unsigned tracks) {
    return first_sector(k, tracks + 1);
}

std::size_t disk_size(kind k, unsigned tracks, bool error_bytes) {
    const std::size_t n = total_sectors(k, tracks);
    return n * sector_size + (error_bytes ? n : 0);
}

std::optional<kind> detect_kind(std::span<const std::uint8_t> bytes, unsigned& tracks) {
    struct known {
        kind k;
        unsigned tracks;
    };
    static constexpr known disks[] = {
        {kind::d64, 35}, {kind::d64, 40}, {kind::d71, 70}, {kind::d81, 80}};
    for (const known& d : disks) {
        if (bytes.size() == disk_size(d.k, d.tracks, false) ||
            bytes.size() == disk_size(d.k, d.tracks, true)) {
            tracks = d.tracks;
            return d.k;
        }
    }
    tracks = 0;
    static constexpr std::uint8_t p00_sig[8] = {'C', '6', '4', 'F', 'i', 'l', 'e', 0};
    if (bytes.size() >= 26 && std::equal(std::begin(p00_sig), std::end(p00_sig), bytes.begin()))
        return kind::p00;
    if (bytes.size() >= 64 && bytes[0] == 'C' && bytes[1] == '6' && bytes[2] == '4')
        return kind::t64;
    return std::nullopt;
}

std::optional<image> open_image(std::vector<std::uint8_t> bytes, std::string_view file_name) {
    unsigned tracks = 0;
    const std::optional<kind> k = detect_kind(bytes, tracks);
    if (!k)
        return std::nullopt;
    image img;
    img.k = *k;
    img.tracks = tracks;
    img.bytes = std::move(bytes);
    switch (*k) {
    case kind::p00:
        read_p00(img, file_name);
        break;
    case kind::t64:
        read_t64(img);
        break;
    default:
        read_disk_header(img);
        read_directory(img);
        break;
    }
    return img;
}

std::optional<std::span<const std::uint8_t>> sector_of(const image& img, unsigned t, unsigned s) {
    if (!is_disk(img.k) || t == 0 || t > img.tracks || s >= sectors_on(img.k, t))
        return std::nullopt;
    const std::size_t off = std::size_t{sector_index(img, t, s)} * sector_size;
    if (off + sector_size > img.bytes.size())
        return std::nullopt;
    return std::span<const std::uint8_t>(img.bytes).subspan(off, sector_size);
}

std::optional<std::span<std::uint8_t>> sector_of(image& img, unsigned t, unsigned s) {
    if (!sector_of(std::as_const(img), t, s))
        return std::nullopt;
    const std::size_t off = std::size_t{sector_index(img, t, s)} * sector_size;
    return std::span<std::uint8_t>(img.bytes).subspan(off, sector_size);
}

unsigned sector_index(const image& img, unsigned t, unsigned s) {
    return first_sector(img.k, t) + s;
}

bam_place bam_of(const image& img, unsigned t) {
    const auto at = [&](unsigned tt, unsigned ss) {
        return std::size_t{sector_index(img, tt, ss)} * sector_size;
    };
    switch (img.k) {
    case kind::d81: {
        const std::size_t base = t <= 40 ? at(40, 1) : at(40, 2);
        const std::size_t entry = base + 0x10 + 6 * ((t - 1) % 40);
        return {entry, entry + 1, 5};
    }
    case kind::d71:
        if (t > 35)
            return {at(18, 0) + 0xDD + (t - 36), at(53, 0) + 3 * (t - 36), 3};
        return {at(18, 0) + 4 * t, at(18, 0) + 4 * t + 1, 3};
    default:
        if (t > 35)
            return {at(18, 0) + img.bam40 + 4 * (t - 36), at(18, 0) + img.bam40 + 4 * (t - 36) + 1,
                    3};
        return {at(18, 0) + 4 * t, at(18, 0) + 4 * t + 1, 3};
    }
}

bool bam_free(const image& img, unsigned t, unsigned s) {
    const bam_place p = bam_of(img, t);
    return (img.bytes[p.map + s / 8] >> (s % 8) & 1) != 0;
}

void bam_set(image& img, unsigned t, unsigned s, bool free) {
    const bam_place p = bam_of(img, t);
    std::uint8_t& m = img.bytes[p.map + s / 8];
    const auto bit = static_cast<std::uint8_t>(1u << (s % 8));
    if (((m & bit) != 0) == free)
        return;
    m = static_cast<std::uint8_t>(free ? m | bit : m & ~bit);
    std::uint8_t& c = img.bytes[p.count];
    c = static_cast<std::uint8_t>(free ? c + 1 : c - 1);
}

unsigned blocks_free(const image& img) {
    if (!is_disk(img.k))
        return 0;
    const geometry g = geometry_of(img.k, img.tracks);
    unsigned n = 0;
    for (unsigned t = 1; t <= g.tracks; ++t) {
        if (t != g.dir_track && t != g.reserved_track)
            n += img.bytes[bam_of(img, t).count];
    }
    return n;
}

chain_result follow_chain(const image& img, unsigned t, unsigned s, bool keep_data) {
    chain_result r;
    std::vector<bool> seen(total_sectors(img.k, img.tracks), false);
    unsigned pt = 0, ps = 0;
    for (;;) {
        const auto sec = sector_of(img, t, s);
        if (!sec) {
            r.fault = r.sectors.empty()
                          ? "starts at " + at_ts(t, s) + ", which does not exist"
                          : at_ts(pt, ps) + " links to " + at_ts(t, s) + ", which does not exist";
            return r;
        }
        const unsigned idx = sector_index(img, t, s);
        if (seen[idx]) {
            r.fault = "sector chain loops at " + at_ts(t, s);
            return r;
        }
        seen[idx] = true;
        r.sectors.emplace_back(t, s);
        const std::span<const std::uint8_t> b = *sec;
        if (b[0] == 0) {
            const unsigned count = b[1];
            if (count == 0 || (count == 1 && r.sectors.size() > 1)) {
                r.fault = "last sector " + at_ts(t, s) + " counts " + std::to_string(count) +
                          (count == 1 ? " byte" : " bytes");
                return r;
            }
            if (keep_data)
                r.data.insert(r.data.end(), b.begin() + 2, b.begin() + 1 + count);
            return r;
        }
        if (keep_data)
            r.data.insert(r.data.end(), b.begin() + 2, b.end());
        pt = t;
        ps = s;
        t = b[0];
        s = b[1];
    }
}

file_bytes_result file_bytes(const image& img, const file_entry& f) {
    file_bytes_result r;
    if (!is_disk(img.k)) {
        const std::span<const std::uint8_t> body =
            std::span<const std::uint8_t>(img.bytes).subspan(f.offset, f.length);
        const std::size_t head = f.has_load ? 2 : 0;
        r.data.resize(head + body.size());
        if (f.has_load) {
            r.data[0] = static_cast<std::uint8_t>(f.load & 0xFF);
            r.data[1] = static_cast<std::uint8_t>(f.load >> 8);
        }
        std::copy(body.begin(), body.end(), r.data.begin() + static_cast<std::ptrdiff_t>(head));
        r.ok = true;
        return r;
    }
    if ((f.type & 7) > type_rel) {
        r.faults.push_back(file_fault(f.name, "a partition is not extracted"));
        return r;
    }
    if ((f.type & 7) == type_del && f.track == 0) {
        r.ok = true; // a DEL entry without data
        return r;
    }
    chain_result c = follow_chain(img, f.track, f.sector, true);
    if (c.fault) {
        r.faults.push_back(file_fault(f.name, *c.fault));
        return r;
    }
    for (const auto& [t, s] : c.sectors) {
        if (bam_free(img, t, s))
            r.faults.push_back(file_fault(f.name, at_ts(t, s) + " is in use but free in the BAM"));
    }
    if (!r.faults.empty())
        return r;
    r.data = std::move(c.data);
    r.ok = true;
    return r;
}

namespace {

// Who holds each sector of a disk while check_image walks it: nobody, the system, the
// directory, or the file of that index. A second claim on a sector is a fault; a file draws
// the line for its first such sector only, so that a directory of entries that all share one
// long chain cannot make a line for every entry and every sector.
struct sector_owners {
    static constexpr int nobody = -1, system = -2, directory = -3;

    const image& img;
    std::vector<fault>& out;
    std::vector<int> owner = std::vector<int>(total_sectors(img.k, img.tracks), nobody);
    std::vector<bool> crossed = std::vector<bool>(img.files.size(), false);

    void own(unsigned t, unsigned s, int who, const std::string& name) {
        int& o = owner[sector_index(img, t, s)];
        if (o == nobody) {
            o = who;
            return;
        }
        if (who >= 0) {
            if (crossed[static_cast<std::size_t>(who)])
                return;
            crossed[static_cast<std::size_t>(who)] = true;
        }
        const std::string text = at_ts(t, s) + " is also used by " + held_by(o);
        out.push_back(who >= 0 ? file_fault(name, text) : image_fault("directory: " + text));
    }

    std::string held_by(int o) const {
        return o == system      ? "the BAM"
               : o == directory ? "the directory"
                                : img.files[static_cast<std::size_t>(o)].name;
    }
};

// Claims the sectors of a partition (entry who), a run of sectors listed but not entered.
void claim_partition(sector_owners& so, const geometry& g, const file_entry& f, int who) {
    const image& img = so.img;
    if (!sector_of(img, f.track, f.sector) ||
        sector_index(img, f.track, f.sector) + f.blocks > so.owner.size()) {
        so.out.push_back(file_fault(f.name, "partition runs off the disk"));
        return;
    }
    const unsigned idx = sector_index(img, f.track, f.sector);
    for (unsigned t = 1, n = 0; t <= g.tracks; ++t) {
        for (unsigned s = 0; s < sectors_on(img.k, t); ++s, ++n) {
            if (n >= idx && n < idx + f.blocks)
                so.own(t, s, who, f.name);
        }
    }
}

// Claims the sectors of the file of entry who (a REL file's side sectors too) and holds its
// block count against its chains where they are sound.
void claim_file(sector_owners& so, const file_entry& f, int who) {
    unsigned blocks = 0;
    const chain_result c = follow_chain(so.img, f.track, f.sector, false);
    for (const auto& [t, s] : c.sectors)
        so.own(t, s, who, f.name);
    blocks += static_cast<unsigned>(c.sectors.size());
    bool sound = !c.fault;
    if (c.fault)
        so.out.push_back(file_fault(f.name, *c.fault));
    if ((f.type & 7) == type_rel && f.side_track != 0) {
        const chain_result side = follow_chain(so.img, f.side_track, f.side_sector, false);
        for (const auto& [t, s] : side.sectors)
            so.own(t, s, who, f.name);
        blocks += static_cast<unsigned>(side.sectors.size());
        if (side.fault) {
            so.out.push_back(file_fault(f.name, "side sectors: " + *side.fault));
            sound = false;
        }
    }
    if (sound && blocks != f.blocks) {
        so.out.push_back(file_fault(f.name, "the entry counts " + std::to_string(f.blocks) +
                                                " blocks, the chain " + std::to_string(blocks)));
    }
}

// The BAM against the sectors' owners, and each track's count against its map.
void check_bam(const sector_owners& so, const geometry& g) {
    const image& img = so.img;
    unsigned n = 0;
    for (unsigned t = 1; t <= g.tracks; ++t) {
        unsigned free_bits = 0;
        for (unsigned s = 0; s < sectors_on(img.k, t); ++s, ++n) {
            const bool free = bam_free(img, t, s);
            free_bits += free ? 1 : 0;
            const int o = so.owner[n];
            if (t == g.reserved_track && s != 0) {
                if (o >= 0)
                    so.out.push_back(
                        file_fault(so.held_by(o), at_ts(t, s) + " lies on the BAM's track"));
                continue;
            }
            if (o == sector_owners::nobody && !free)
                so.out.push_back(image_fault(at_ts(t, s) + " is marked used in the BAM but " +
                                             "belongs to no file"));
            else if (o != sector_owners::nobody && free)
                so.out.push_back(
                    o >= 0
                        ? file_fault(so.held_by(o), at_ts(t, s) + " is in use but free in the BAM")
                        : image_fault(at_ts(t, s) + " is in use but free in the BAM"));
        }
        const unsigned count = img.bytes[bam_of(img, t).count];
        if (count != free_bits)
            so.out.push_back(image_fault("track " + std::to_string(t) + ": the BAM counts " +
                                         std::to_string(count) + " free sectors, its map " +
                                         std::to_string(free_bits)));
    }
}

} // namespace

std::vector<fault> check_image(const image& img) {
    std::vector<fault> out = img.faults;
    if (!is_disk(img.k))
        return out;
    const geometry g = geometry_of(img.k, img.tracks);
    sector_owners so{img, out};
    so.own(g.dir_track, 0, sector_owners::system, {});
    if (img.k == kind::d81) {
        so.own(40, 1, sector_owners::system, {});
        so.own(40, 2, sector_owners::system, {});
    }
    // The 1571's second BAM sector; the rest of its track is never given to a file, and
    // formatters differ in whether the BAM shows it used.
    if (g.reserved_track != 0)
        so.own(g.reserved_track, 0, sector_owners::system, {});
    for (const auto& [t, s] : img.dir_chain)
        so.own(t, s, sector_owners::directory, {});
    for (std::size_t i = 0; i < img.files.size(); ++i) {
        const file_entry& f = img.files[i];
        const unsigned ft = f.type & 7;
        if (ft > type_rel)
            claim_partition(so, g, f, static_cast<int>(i));
        else if (ft != type_del || f.track != 0)
            claim_file(so, f, static_cast<int>(i));
    }
    check_bam(so, g);
    return out;
}

const char* type_name(const image& img, std::uint8_t type) {
    static constexpr const char* names[] = {"DEL", "SEQ", "PRG", "USR", "REL"};
    const unsigned t = type & 7;
    if (t <= type_rel)
        return names[t];
    return img.k == kind::d81 && t == 5 ? "CBM" : "???";
}

std::string listing(const image& img) {
    std::string out;
    const auto shown = [](std::string_view bytes) {
        std::string s(bytes);
        std::replace(s.begin(), s.end(), static_cast<char>(pad), ' ');
        return s;
    };
    std::string name = shown(img.header_name);
    if (name.size() < 16)
        name.append(16 - name.size(), ' ');
    out += "0 \"" + name + "\" " + shown(img.header_id) + "\n";
    char buf[32];
    for (const file_entry& f : img.files) {
        std::snprintf(buf, sizeof buf, "%-4u ", f.blocks);
        out += buf;
        std::string quoted(1, '"');
        quoted += shown(f.name);
        quoted += '"';
        if (quoted.size() < 18)
            quoted.append(18 - quoted.size(), ' ');
        out += quoted;
        out += (f.type & type_closed) != 0 ? ' ' : '*';
        out += type_name(img, f.type);
        if ((f.type & type_locked) != 0)
            out += '<';
        out += '\n';
    }
    std::snprintf(buf, sizeof buf, "%u BLOCKS FREE.\n", blocks_free(img));
    out += buf;
    return out;
}

bool matches(std::string_view pattern, std::string_view name) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '*')
            return true;
        if (i >= name.size() || (pattern[i] != '?' && pattern[i] != name[i]))
            return false;
    }
    return pattern.size() == name.size();
}

} // namespace vekka
