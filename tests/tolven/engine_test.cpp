#include "tolven/engine.hpp"
#include "tolven/relocate.hpp"
#include "ulk_builder.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;
using testsupport::reloc_table;
using tolven::extract_choice;
using tolven::verdict;

bytes cat(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A file's bytes, the size the file system gives for it, and the deltas the engine adds.
struct image {
    bytes b;
    std::uint64_t in_size = 0;
    tolven::segment_deltas d;
    explicit image(bytes in) : b(std::move(in)), in_size(b.size()) {}
    void deltas(std::int32_t text, std::int32_t data, std::int32_t bss, std::int32_t zero) {
        d.values = {text, data, bss, zero};
    }
    tolven::reloc_result reloc_seg(std::size_t seg_at, std::int32_t seg_len, std::size_t table_at) {
        return tolven::reloc_seg(b, seg_at, seg_len, table_at, d);
    }
    objfmt::walk_result reloc_globals(std::size_t at) { return tolven::reloc_globals(b, at, d); }
    tolven::relocation relocate(const tolven::new_bases& bases, extract_choice extract) {
        return tolven::relocate(b, in_size, bases, extract);
    }
};

TEST(RelocSeg, SampleResults) {
    struct row {
        const char* what;
        bytes seg;
        testsupport::reloc_entry e;
        std::int32_t delta;
        bytes want_seg;
        std::uint8_t want_low;
    } rows[] = {
        {"word, carry out of the top", {0xF0, 0xFF}, {0, 0x82}, 0x20, {0x10, 0x00}, 0},
        {"word, negative delta", {0x00, 0x10}, {0, 0x82}, -0x1800, {0x00, 0xF8}, 0},
        {"word, only the low 16 bits count", {0x00, 0x10}, {0, 0x82}, 0x12345, {0x45, 0x33}, 0},
        {"high byte, carry from the low byte", {0x12}, {0, 0x42, 0xF0}, 0x20, {0x13}, 0x10},
        {"high byte, borrow", {0x12}, {0, 0x42, 0x10}, -0x20, {0x11}, 0xF0},
        {"low byte, carry lost", {0xF0}, {0, 0x22}, 0x20, {0x10}, 0},
        {"low byte, high bits of the delta lost", {0xF0}, {0, 0x22}, 0x1234, {0x24}, 0},
        {"other entry", {0xF0, 0x12}, {0, 0xA2}, 0x1234, {0xF0, 0x12}, 0},
    };
    for (const auto& r : rows) {
        const bytes table = reloc_table({r.e});
        image im(cat(r.seg, table));
        im.deltas(r.delta, 0, 0, 0);
        const auto res = im.reloc_seg(0, static_cast<std::int32_t>(r.seg.size()), r.seg.size());
        EXPECT_FALSE(res.truncated) << r.what;
        EXPECT_FALSE(res.past_end) << r.what;
        EXPECT_EQ(res.at, im.b.size()) << r.what;
        EXPECT_EQ(bytes(im.b.begin(), im.b.begin() + static_cast<long>(r.seg.size())), r.want_seg)
            << r.what;
        if ((r.e.type & 0xE0) == 0x40) {
            EXPECT_EQ(im.b[r.seg.size() + 2], r.want_low) << r.what;
        }
    }
}

// The segment identifier, not the table, picks the delta; 0, 1, 6 and 7 pick none.
TEST(RelocSeg, SegmentIdentifiers) {
    const std::int32_t by_id[8] = {0, 0, 0x100, 0x200, 0x300, 0x400, 0, 0};
    for (std::uint8_t id = 0; id < 8; ++id) {
        const bytes seg{0x00, 0x10, 0x20, 0x30};
        image im(cat(seg, reloc_table({{0, static_cast<std::uint8_t>(0x80 | id), 0, 0x1234},
                                       {2, static_cast<std::uint8_t>(0x40 | id), 0xCC, 0x4321},
                                       {3, static_cast<std::uint8_t>(0x20 | id), 0, 0x5555}})));
        const bytes before = im.b;
        im.deltas(0x100, 0x200, 0x300, 0x400);
        const auto res = im.reloc_seg(0, 4, 4);
        ASSERT_FALSE(res.truncated);
        const auto d = static_cast<std::uint32_t>(by_id[id]);
        const std::uint32_t word = 0x1000 + d;
        const std::uint32_t high = 0x20CC + d;
        bytes want = before;
        want[0] = static_cast<std::uint8_t>(word & 0xFF);
        want[1] = static_cast<std::uint8_t>(word >> 8);
        want[2] = static_cast<std::uint8_t>(high >> 8);
        // The high-byte entry's extra byte in the table: behind the word entry's 2 (+2) bytes.
        const std::size_t low_at = 4 + (id == 0 ? 4 : 2) + 2;
        want[low_at] = static_cast<std::uint8_t>(high & 0xFF);
        want[3] = static_cast<std::uint8_t>((0x30 + d) & 0xFF);
        EXPECT_EQ(im.b, want) << "segment identifier " << int(id);
        if (by_id[id] == 0) {
            EXPECT_EQ(im.b, before) << "segment identifier " << int(id);
        }
    }
}

TEST(RelocSeg, PastEndWarningBoundaries) {
    struct row {
        const char* what;
        std::int32_t seg_len;
        bytes table;
        bool past_end;
    } rows[] = {
        {"last entry at seg_len - 1", 10, reloc_table({{3, 0x22}, {9, 0x22}}), false},
        {"last entry at seg_len", 10, reloc_table({{3, 0x22}, {10, 0x22}}), true},
        {"entry at 0 of an empty segment", 0, reloc_table({{0, 0x22}}), true},
        {"FF 00, 200 bytes", 200, {0xFF, 0x00}, true},
        {"FF 00, 300 bytes", 300, {0xFF, 0x00}, false},
        {"FF 00, 254 bytes", 254, {0xFF, 0x00}, false},
        {"FF 00, 253 bytes", 253, {0xFF, 0x00}, true},
        {"empty table, empty segment", 0, {0x00}, false},
        {"255 behind the last entry counts", 100, {0x02, 0x22, 0xFF, 0x00}, true},
    };
    for (const auto& r : rows) {
        const bytes seg(350, 0x00);
        image im(cat(seg, r.table));
        im.deltas(0x01, 0, 0, 0);
        const auto res = im.reloc_seg(0, r.seg_len, seg.size());
        EXPECT_FALSE(res.truncated) << r.what;
        EXPECT_EQ(res.past_end, r.past_end) << r.what;
        EXPECT_EQ(res.at, im.b.size()) << r.what;
    }
}

// Entries past the segment's end patch whatever follows it inside the file; entries whose
// bytes lie outside the file are skipped.
TEST(RelocSeg, EntriesPastTheSegmentEnd) {
    // A word entry on the text segment's last byte reaches the first data byte.
    const bytes reach_table = reloc_table({{3, 0x82}});
    const bytes reach = cat({0x00, 0x00, 0x00, 0xFF, 0x10, 0x77}, reach_table);
    // Table first, then a segment of 2 bytes and one byte behind it: the low-byte entry at 2 is
    // applied to that last byte.
    const bytes low_table = reloc_table({{2, 0x22}});
    // Entries whose bytes would lie outside the file, the extra byte 0x77 of the high-byte
    // entry included, are skipped.
    const bytes out_table = reloc_table({{2, 0x82}, {3, 0x42, 0x77}, {500, 0x22}, {70000, 0x82}});
    const bytes alone = reloc_table({{0, 0x82}});
    struct row {
        const char* what;
        bytes file;
        std::size_t seg_at;
        std::int32_t seg_len;
        std::size_t table_at;
        std::size_t table_len;
        std::int32_t delta;
        bytes want;
        bool past_end;
    } rows[] = {
        {"word entry on the last byte", reach, 0, 4, 6, reach_table.size(), 0x0101,
         cat({0x00, 0x00, 0x00, 0x00, 0x12, 0x77}, reach_table), false},
        {"low byte just behind the segment", cat(low_table, {0x01, 0x02, 0x03}), low_table.size(),
         2, 0, low_table.size(), 0x10, cat(low_table, {0x01, 0x02, 0x13}), true},
        {"word, high byte and far entries outside the file", cat(out_table, {0x01, 0x02, 0x03}),
         out_table.size(), 2, 0, out_table.size(), 0x1010, cat(out_table, {0x01, 0x02, 0x03}),
         true},
        {"segment beyond the file", alone, SIZE_MAX, 2, 0, alone.size(), 1, alone, false},
    };
    for (const auto& r : rows) {
        image im(r.file);
        im.deltas(r.delta, 0, 0, 0);
        const auto res = im.reloc_seg(r.seg_at, r.seg_len, r.table_at);
        EXPECT_FALSE(res.truncated) << r.what;
        EXPECT_EQ(res.past_end, r.past_end) << r.what;
        EXPECT_EQ(res.at, r.table_at + r.table_len) << r.what;
        EXPECT_EQ(im.b, r.want) << r.what;
    }
}

TEST(RelocSeg, TruncatedTableStopsTheWalk) {
    const bytes seg{0x00, 0x10, 0x00, 0x20};
    bytes table = reloc_table({{0, 0x82}, {2, 0x82}});
    table.pop_back(); // no end byte
    image im(cat(seg, table));
    im.deltas(0x100, 0, 0, 0);
    const auto res = im.reloc_seg(0, 1, 4);
    EXPECT_TRUE(res.truncated);
    EXPECT_FALSE(res.past_end); // the end byte was never reached
    EXPECT_EQ(res.at, im.b.size());
    // Entries before the cut stay applied; the file is discarded by the driver anyway.
    EXPECT_EQ(im.b[1], 0x11);
    EXPECT_EQ(im.b[3], 0x21);
}

TEST(RelocGlobals, OnlyIdentifiersTwoToFiveMove) {
    testsupport::ulk_file f;
    for (unsigned id = 0; id < 256; ++id)
        f.globals.push_back({"g", static_cast<std::uint8_t>(id), 0x0400});
    const bytes all = f.bytes();
    const std::size_t start = all.size() - (2 + 256 * 5);
    image im(all);
    im.deltas(0x0C00, 0x100, -0x400, 0x10000);
    const auto res = im.reloc_globals(start);
    EXPECT_FALSE(res.truncated);
    EXPECT_EQ(res.at, all.size());
    const std::uint16_t want[6] = {0x0400, 0x0400, 0x1000, 0x0500, 0x0000, 0x0400};
    for (unsigned id = 0; id < 256; ++id) {
        const std::size_t v = start + 2 + id * 5 + 3;
        const unsigned got = static_cast<unsigned>(im.b[v] | im.b[v + 1] << 8);
        EXPECT_EQ(got, id < 6 ? want[id] : 0x0400) << "identifier " << id;
    }
    // Cut inside the last value: the walk reports it and applies nothing to that entry.
    image cut(bytes(all.begin(), all.end() - 1));
    cut.deltas(0x0C00, 0, 0, 0);
    const auto c = cut.reloc_globals(start);
    EXPECT_TRUE(c.truncated);
    EXPECT_EQ(c.at, all.size() - 5);
}

// A file with every kind of entry, in both tables, with long gaps between entries.
testsupport::ulk_file rich_file() {
    testsupport::ulk_file f;
    f.options = {{'a', 'b'}, {}};
    f.text.resize(1200);
    for (std::size_t i = 0; i < f.text.size(); ++i)
        f.text[i] = static_cast<std::uint8_t>(i * 37 + 11);
    f.data = {0x00, 0x20, 0x34, 0x12, 0xFF, 0xFF, 0x80, 0x40};
    f.undefs = {"printf", ""};
    f.text_reloc = reloc_table({{0, 0x82},
                                {2, 0x43, 0x99},
                                {254, 0x24},
                                {509, 0x85},
                                {763, 0x42, 0xF0},
                                {1017, 0x80, 0, 1},
                                {1019, 0x40, 0x12, 0},
                                {1020, 0x20, 0, 1},
                                {1100, 0xA2},
                                {1198, 0x9B}});
    f.data_reloc = reloc_table({{0, 0x82}, {2, 0x83}, {4, 0x44, 0x01}, {5, 0x25}, {6, 0x83}});
    f.globals = {{"start", 2, 0x1000}, {"table", 3, 0x2010},  {"buf", 4, 0x3000},
                 {"zp", 5, 0x0010},    {"abs", 0x0A, 0x1234}, {"ext", 0, 0xFFFF}};
    f.trailer = {0xDE, 0xAD};
    return f;
}

tolven::new_bases bases(std::int32_t t, std::int32_t d, std::int32_t b, std::int32_t z) {
    tolven::new_bases nb;
    nb.values = {t, d, b, z};
    return nb;
}

TEST(Relocate, ThereAndBackRestoresEveryByte) {
    const testsupport::ulk_file f = rich_file();
    const bytes original = f.bytes();
    image im(original);
    const auto there = im.relocate(bases(0x4000, 0x0123, -1, 70000), {});
    ASSERT_EQ(there.what, verdict::relocated);
    EXPECT_FALSE(there.text_past_end);
    EXPECT_FALSE(there.data_past_end);
    EXPECT_NE(im.b, original);
    EXPECT_EQ(im.b[8], 0x00);
    EXPECT_EQ(im.b[9], 0x40);
    EXPECT_EQ(im.b[16], 0xFF);
    EXPECT_EQ(im.b[17], 0xFF);
    EXPECT_EQ(im.b[20], 0x70);
    EXPECT_EQ(im.b[21], 0x11);
    EXPECT_EQ(there.deltas[objfmt::segment::text], 0x3000);
    EXPECT_EQ(there.deltas[objfmt::segment::zero], 70000 - 0x10);
    EXPECT_EQ(im.b.size(), original.size());

    image back(im.b);
    const auto res = back.relocate(bases(f.text_base, f.data_base, f.bss_base, f.zero_base), {});
    ASSERT_EQ(res.what, verdict::relocated);
    EXPECT_EQ(back.b, original);
}

TEST(Relocate, NoNewBaseChangesNothing) {
    const bytes original = rich_file().bytes();
    image im(original);
    ASSERT_EQ(im.relocate({}, {}).what, verdict::relocated);
    EXPECT_EQ(im.b, original);
    const testsupport::ulk_file f = rich_file();
    image same(original);
    ASSERT_EQ(same.relocate(bases(f.text_base, f.data_base, f.bss_base, f.zero_base), {}).what,
              verdict::relocated);
    EXPECT_EQ(same.b, original);
}

// The extracted bytes are a view into the file's own buffer, relocated in place.
TEST(Relocate, ExtractSpans) {
    const testsupport::ulk_file f = rich_file();
    testsupport::ulk_file empty_text = rich_file();
    empty_text.text.clear();
    empty_text.text_reloc = {0x00};
    struct row {
        const char* what;
        bytes file;
        extract_choice choice;
        bytes want;
    } rows[] = {
        {"text", f.bytes(), extract_choice::text, f.text},
        {"data", f.bytes(), extract_choice::data, f.data},
        {"empty text", empty_text.bytes(), extract_choice::text, {}},
    };
    for (const auto& r : rows) {
        image im(r.file);
        const auto res = im.relocate({}, r.choice);
        ASSERT_EQ(res.what, verdict::relocated) << r.what;
        EXPECT_EQ(bytes(res.out.begin(), res.out.end()), r.want) << r.what;
        if (!res.out.empty()) {
            const std::size_t text_at = 26 + 1 + 3 + 1;
            const std::size_t at =
                r.choice == extract_choice::text ? text_at : text_at + f.text.size();
            EXPECT_EQ(res.out.data(), im.b.data() + at) << r.what;
        }
    }
}

TEST(Relocate, IdentificationAndRefusals) {
    auto with_mode = [](std::uint16_t mode) {
        testsupport::ulk_file f;
        f.mode = mode;
        return f.bytes();
    };
    const bytes magic{0x01, 0x00, 'u', 'l', 'k'};
    struct row {
        const char* what;
        bytes file;
        std::size_t in_size; // as the file system reported it
        verdict want;
        objfmt::hint hint;
    } rows[] = {
        {"empty", {}, 0, verdict::not_ulk, objfmt::hint::none},
        {"C64 BASIC", {0x01, 0x08, 0x0B, 0x08, 0x0A}, 5, verdict::not_ulk, objfmt::hint::c64},
        {"PET BASIC", {0x01, 0x04, 0x10, 0x04}, 4, verdict::not_ulk, objfmt::hint::pet},
        {"fewer bytes than reported", with_mode(0x1000), 200, verdict::not_ulk, objfmt::hint::none},
        {"magic alone", magic, 5, verdict::truncated, objfmt::hint::none},
        {"magic and version", cat(magic, {0, 0x00}), 7, verdict::truncated, objfmt::hint::none},
        {"mode word of 32-bit sizes, nothing more", cat(magic, {0, 0x00, 0x20}), 8, verdict::size32,
         objfmt::hint::none},
        {"mode word of pagewise relocation, nothing more", cat(magic, {0, 0x00, 0x40}), 8,
         verdict::pagewise, objfmt::hint::none},
        {"mode 0x6000", with_mode(0x6000), 0, verdict::size32, objfmt::hint::none},
        {"mode 0x4000", with_mode(0x4000), 0, verdict::pagewise, objfmt::hint::none},
        {"mode 0x2000", with_mode(0x2000), 0, verdict::size32, objfmt::hint::none},
        {"mode 0x0FFC", with_mode(0x0FFC), 0, verdict::relocated, objfmt::hint::none},
        {"mode 0x8003", with_mode(0x8003), 0, verdict::relocated, objfmt::hint::none},
    };
    for (const auto& r : rows) {
        image im(r.file);
        im.in_size = r.in_size ? r.in_size : r.file.size();
        const auto res = im.relocate({}, {});
        EXPECT_EQ(res.what, r.want) << r.what;
        EXPECT_EQ(res.hint, r.hint) << r.what;
    }
}

// Every cut of a sound file short of its end is truncated, from the header to the last value.
TEST(Relocate, EveryCutIsTruncated) {
    const bytes whole = rich_file().bytes();
    // The trailer is not part of any structure; cut only up to the end of the globals list.
    const std::size_t globals_end = whole.size() - 2;
    for (std::size_t len = 5; len < globals_end; ++len) {
        image im(bytes(whole.begin(), whole.begin() + static_cast<long>(len)));
        const auto r = im.relocate(bases(0, 0, 0, 0), {});
        EXPECT_EQ(r.what, verdict::truncated) << len;
        EXPECT_TRUE(r.out.empty()) << len;
    }
    image im(bytes(whole.begin(), whole.begin() + static_cast<long>(globals_end)));
    EXPECT_EQ(im.relocate({}, {}).what, verdict::relocated);
}

TEST(Relocate, SegmentLengthsPastTheEnd) {
    testsupport::ulk_file text_long;
    text_long.text = {1, 2, 3};
    text_long.text_len = 0xFFFF;
    testsupport::ulk_file data_long = text_long;
    data_long.text_len = -1;
    data_long.data_len = 0xFFFF;
    bytes option_long = testsupport::ulk_file{}.header_bytes();
    option_long.back() = 0xFF;
    struct row {
        const char* what;
        bytes file;
    } rows[] = {
        {"text length past the end", text_long.bytes()},
        {"data length past the end", data_long.bytes()},
        {"an option whose length byte reaches past the end", option_long},
    };
    for (const auto& r : rows) {
        image im(r.file);
        EXPECT_EQ(im.relocate({}, {}).what, verdict::truncated) << r.what;
    }
}

TEST(Relocate, PastEndWarningsPerTable) {
    struct row {
        const char* what;
        bytes text_reloc, data_reloc;
        bool text_past_end, data_past_end;
    } rows[] = {
        {"text only", reloc_table({{4, 0x22}}), reloc_table({{1, 0x22}}), true, false},
        {"both", {0xFF, 0x00}, reloc_table({{2, 0x22}}), true, true},
    };
    for (const auto& r : rows) {
        testsupport::ulk_file f;
        f.text = {0, 0, 0, 0};
        f.data = {0, 0};
        f.text_reloc = r.text_reloc;
        f.data_reloc = r.data_reloc;
        image im(f.bytes());
        const auto res = im.relocate({}, {});
        EXPECT_EQ(res.what, verdict::relocated) << r.what;
        EXPECT_EQ(res.text_past_end, r.text_past_end) << r.what;
        EXPECT_EQ(res.data_past_end, r.data_past_end) << r.what;
    }
}

} // namespace
