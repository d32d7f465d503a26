// Commodore disk and tape images read from a buffer that holds the whole image: the kind, the
// geometry of each disk, the directory, sector chains and the checks that find damage. Nothing
// here reads outside the buffer; every fault becomes a line of text, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vekka {

enum class kind { d64, d71, d81, t64, p00 };

// The disk's layout: its tracks and where its system sectors lie.
struct geometry {
    unsigned tracks;
    unsigned dir_track;      // the BAM's and the directory's track
    unsigned first_dir;      // the directory's first sector
    unsigned interleave;     // between the sectors of a file
    unsigned dir_interleave; // between the sectors of the directory
    unsigned reserved_track; // a second track never given to files (the 1571's 53), or 0
};

// The geometry of a disk kind; a D64 has 35 or 40 tracks.
[[nodiscard]] geometry geometry_of(kind k, unsigned tracks);
// The sectors on track t of a disk kind; 0 for a track the kind does not have.
[[nodiscard]] unsigned sectors_on(kind k, unsigned t);
// The number of sectors on a disk of that kind and number of tracks.
[[nodiscard]] unsigned total_sectors(kind k, unsigned tracks);
// The image size of a disk, without or with one error byte per sector.
[[nodiscard]] std::size_t disk_size(kind k, unsigned tracks, bool error_bytes);

// The directory's type byte: bit 7 closed, bit 6 locked, the low three bits the file type.
enum : std::uint8_t { type_del = 0, type_seq = 1, type_prg = 2, type_usr = 3, type_rel = 4 };
inline constexpr std::uint8_t type_closed = 0x80;
inline constexpr std::uint8_t type_locked = 0x40;

// One file of an image, as its directory entry (or tape entry, or container) describes it.
struct file_entry {
    std::string name;  // the stored name's bytes without the 0xA0 (or tape's) padding
    std::uint8_t type; // as a disk directory holds it
    unsigned blocks;   // as the entry says (tapes: from the length)
    // Disks: where the entry lies and where its chains start.
    unsigned dir_track = 0, dir_sector = 0, slot = 0;
    unsigned track = 0, sector = 0;
    unsigned side_track = 0, side_sector = 0;
    std::uint8_t record_length = 0;
    // Tapes and containers: the data's place in the image and the load address.
    std::size_t offset = 0, length = 0;
    unsigned load = 0;
    bool has_load = false;
};

// A finding about an image: about one file (name set) or the image as a whole.
struct fault {
    bool about_file = false;
    std::string name;
    std::string text;
    bool warning = false; // a warning does not fail the run
};

// A whole image, taken apart.
struct image {
    kind k = kind::d64;
    unsigned tracks = 0;
    std::vector<std::uint8_t> bytes; // the whole file, error bytes included
    std::size_t bam40 = 0xC0;        // where a 40-track D64 keeps tracks 36 to 40
    std::vector<file_entry> files;   // scratched entries left out
    std::vector<fault> faults;       // found while reading the directory or the entries
    std::vector<std::pair<unsigned, unsigned>> dir_chain; // the directory's sectors
    std::string header_name;         // disk or tape name, padding kept (disks) or trimmed
    std::string header_id;           // the five bytes of ID and DOS type, or the kind's name
    std::uint8_t container_type = 0; // a P00's type byte
};

// The kind of an image from its size (disks) or signature (tapes, containers); nothing for
// anything else. A disk's number of tracks goes to tracks.
[[nodiscard]] std::optional<kind> detect_kind(std::span<const std::uint8_t> bytes,
                                              unsigned& tracks);

// Takes an image apart; nothing when the bytes are no image at all. file_name gives a P00's type
// by its extension's letter (P, S, U, R, D).
[[nodiscard]] std::optional<image> open_image(std::vector<std::uint8_t> bytes,
                                              std::string_view file_name);

// A sector of a disk image, or nothing when (t, s) does not exist.
[[nodiscard]] std::optional<std::span<std::uint8_t>> sector_of(image& img, unsigned t, unsigned s);
[[nodiscard]] std::optional<std::span<const std::uint8_t>> sector_of(const image& img, unsigned t,
                                                                     unsigned s);
// The linear number of sector (t, s), which must exist.
[[nodiscard]] unsigned sector_index(const image& img, unsigned t, unsigned s);

// The BAM of a disk image: the place of each track's free count and bit map.
struct bam_place {
    std::size_t count;  // offset of the free count in the image
    std::size_t map;    // offset of the first map byte
    std::size_t length; // map bytes
};
[[nodiscard]] bam_place bam_of(const image& img, unsigned t);
[[nodiscard]] bool bam_free(const image& img, unsigned t, unsigned s);
void bam_set(image& img, unsigned t, unsigned s, bool free);
// The free blocks as the listing counts them: every track but the directory's (and 53's).
[[nodiscard]] unsigned blocks_free(const image& img);

// What following a file's data brought: its bytes, its sectors, and what was wrong.
struct chain_result {
    std::vector<std::uint8_t> data;
    std::vector<std::pair<unsigned, unsigned>> sectors;
    std::optional<std::string> fault;
};
// Follows the chain from (t, s), at most as many steps as the disk has sectors; data is kept
// when keep_data is set. A file's only sector may count 1 byte (an empty file).
[[nodiscard]] chain_result follow_chain(const image& img, unsigned t, unsigned s, bool keep_data);

// The bytes of a file as extracted (a tape entry with its load address in front), or the
// faults that keep it from being extracted; warnings go to faults too.
struct file_bytes_result {
    std::vector<std::uint8_t> data;
    std::vector<fault> faults;
    bool ok = false;
};
[[nodiscard]] file_bytes_result file_bytes(const image& img, const file_entry& f);

// Walks everything: the directory, every chain, cross-links, the BAM against the chains, the
// free counts and each entry's block count. Empty for a sound image (warnings aside).
[[nodiscard]] std::vector<fault> check_image(const image& img);

// The listing, as the computer shows the directory: one line each.
[[nodiscard]] std::string listing(const image& img);

// Whether name matches a Commodore pattern: '?' any one byte, '*' the rest of the name.
[[nodiscard]] bool matches(std::string_view pattern, std::string_view name);

// The three letters of a type byte's file type.
[[nodiscard]] const char* type_name(const image& img, std::uint8_t type);

} // namespace vekka
