#include "objfmt/walk.hpp"
#include "ulk_builder.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;
namespace entry = objfmt::entry;

// Two bytes in front of every structure, so places are checked as places in the whole file.
const bytes lead{0xEE, 0xEE};

bytes at_two(const bytes& b) {
    bytes f = lead;
    f.insert(f.end(), b.begin(), b.end());
    return f;
}

TEST(ReadUndef, SizesAndCuts) {
    struct row {
        const char* what;
        bytes list;
        std::size_t at; // relative to the list's start
        bool truncated;
    } rows[] = {
        {"no references", {0x00, 0x00}, 2, false},
        {"names of two and one characters", {0x02, 0x00, 'a', 'b', 0x00, 'c', 0x00}, 7, false},
        {"one empty name", {0x01, 0x00, 0x00}, 3, false},
        {"bytes behind the list are not part of it", {0x01, 0x00, 'x', 0x00, 0x00, 0x00}, 4, false},
        {"no bytes at all", {}, 0, true},
        {"half a count", {0x01}, 0, true},
        {"name without its zero byte", {0x01, 0x00, 'a', 'b'}, 2, true},
        {"second name missing", {0x02, 0x00, 'a', 0x00}, 4, true},
        {"count far beyond the names", {0xFF, 0xFF, 0x00, 0x00, 0x00}, 5, true},
    };
    for (const auto& r : rows) {
        const auto res = objfmt::read_undef(at_two(r.list), lead.size());
        EXPECT_EQ(res.at, lead.size() + r.at) << r.what;
        EXPECT_EQ(res.truncated, r.truncated) << r.what;
    }
}

TEST(ReadUndef, StartPastTheEnd) {
    const bytes b{0x00, 0x00};
    EXPECT_TRUE(objfmt::read_undef(b, 2).truncated);
    EXPECT_TRUE(objfmt::read_undef(b, SIZE_MAX).truncated);
    EXPECT_TRUE(objfmt::read_undef(b, SIZE_MAX - 1).truncated);
}

struct seen {
    std::int64_t pos;
    std::uint8_t type, seg;
    std::size_t low_at;
    bool operator==(const seen&) const = default;
};

std::vector<seen> walk_all(const bytes& file, std::size_t at, objfmt::table_result& res) {
    std::vector<seen> got;
    res = objfmt::walk_reloc(file, at, [&](const objfmt::reloc_item& e) {
        got.push_back({e.pos, e.type, e.seg, e.type == entry::high ? e.low_at : 0});
    });
    return got;
}

// The text table with a word entry at 0 (text), a low-byte entry at 300 (data) and a high-byte
// entry at 301 for undefined reference 5 with low byte 0x34.
const bytes sample_table{
    0x01, 0x82,                   // position 0: word entry, segment 2
    0xFF, 0x2E, 0x23,             // 254, then 300: low-byte entry, segment 3
    0x01, 0x40, 0x34, 0x05, 0x00, // 301: high-byte entry, segment 0, low byte 0x34, number 5
    0x00,                         // end of table
};

TEST(WalkReloc, SampleTable) {
    bytes file = at_two(sample_table);
    file.push_back(0x99); // first byte of the next table
    objfmt::table_result res;
    const auto got = walk_all(file, 2, res);
    const std::vector<seen> want{
        {0, entry::word, 2, 0},
        {300, entry::low, 3, 0},
        {301, entry::high, 0, 2 + 7},
    };
    EXPECT_EQ(got, want);
    EXPECT_FALSE(res.truncated);
    EXPECT_EQ(res.at, 2 + sample_table.size());
    EXPECT_EQ(res.pos, 301);
    // The builder writes the very same bytes.
    EXPECT_EQ(testsupport::reloc_table({{0, 0x82}, {300, 0x23}, {301, 0x40, 0x34, 5}}),
              sample_table);
}

TEST(WalkReloc, EntryKindsAndLengths) {
    struct row {
        const char* what;
        bytes table;
        std::vector<seen> want;
        std::int64_t pos;
    } rows[] = {
        {"empty table", {0x00}, {}, -1},
        {"255 adds 254 and holds no entry", {0xFF, 0x00}, {}, 253},
        {"two 255 bytes", {0xFF, 0xFF, 0x00}, {}, 507},
        {"254 is one step", {0xFE, 0x80 | 2, 0x00}, {{253, entry::word, 2, 0}}, 253},
        {"bits 4 and 3 are not looked at", {0x01, 0x9A, 0x00}, {{0, entry::word, 2, 0}}, 0},
        {"other entry takes two bytes",
         {0x01, 0xA2, 0x01, 0x02, 0x00},
         {{0, 0xA0, 2, 0}, {1, 0x00, 2, 0}},
         1},
        {"other entry of segment 0 takes four",
         {0x01, 0xA0, 0x07, 0x00, 0x02, 0x25, 0x00},
         {{0, 0xA0, 0, 0}, {2, entry::low, 5, 0}},
         2},
        {"high-byte entry of segment 0: low byte, then the number",
         {0x03, 0x40, 0x11, 0x01, 0x00, 0x00},
         {{2, entry::high, 0, 2 + 2}},
         2},
        {"types 0x60, 0xC0, 0xE0 are other entries",
         {0x01, 0x63, 0x01, 0xC3, 0x01, 0xE3, 0x00},
         {{0, 0x60, 3, 0}, {1, 0xC0, 3, 0}, {2, 0xE0, 3, 0}},
         2},
    };
    for (const auto& r : rows) {
        const bytes file = at_two(r.table);
        objfmt::table_result res;
        EXPECT_EQ(walk_all(file, 2, res), r.want) << r.what;
        EXPECT_FALSE(res.truncated) << r.what;
        EXPECT_EQ(res.at, file.size()) << r.what;
        EXPECT_EQ(res.pos, r.pos) << r.what;
    }
}

// Cut anywhere before its end byte, the sample table is truncated; no entry is passed on whose
// bytes reach past the cut, and the walk stops at or before it.
TEST(WalkReloc, SampleTableCutEverywhere) {
    // Each entry's last byte is at 1, 4 and 9.
    const std::size_t entry_ends[] = {2, 5, 10};
    for (std::size_t len = 0; len < sample_table.size(); ++len) {
        const bytes file(sample_table.begin(), sample_table.begin() + static_cast<long>(len));
        objfmt::table_result res;
        const auto got = walk_all(file, 0, res);
        EXPECT_TRUE(res.truncated) << len;
        EXPECT_LE(res.at, len) << len;
        std::size_t whole = 0;
        for (auto e : entry_ends)
            whole += e <= len;
        EXPECT_EQ(got.size(), whole) << len;
    }
    objfmt::table_result res;
    EXPECT_EQ(walk_all(sample_table, sample_table.size(), res).size(), 0u);
    EXPECT_TRUE(res.truncated);
    EXPECT_EQ(walk_all(sample_table, SIZE_MAX, res).size(), 0u);
    EXPECT_TRUE(res.truncated);
}

// Each entry is acted on before the next byte of the table is read: an entry that rewrites the
// next offset byte to 0 ends the table there.
TEST(WalkReloc, EntryActsBeforeTheNextByteIsRead) {
    bytes file{0x01, 0x82, 0x05, 0x82, 0x00};
    int calls = 0;
    const auto res = objfmt::walk_reloc(file, 0, [&](const objfmt::reloc_item&) {
        ++calls;
        file[2] = 0x00;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(res.at, 3u);
    EXPECT_EQ(res.pos, 0);
}

TEST(WalkGlobals, EntriesAndCuts) {
    testsupport::ulk_file f;
    f.globals = {{"start", 2, 0x0400}, {"", 0x12, 0x1234}, {"z", 0x0A, 0xFFFF}};
    bytes all = f.bytes();
    // The globals list is the last structure: 2 + (5+1+3) + (0+1+3) + (1+1+3).
    const std::size_t start = all.size() - 20;
    struct item {
        std::size_t name_at;
        std::uint8_t seg;
        std::size_t value_at;
        bool operator==(const item&) const = default;
    };
    const std::vector<item> want{
        {start + 2, 2, start + 9},
        {start + 11, 0x12, start + 13},
        {start + 15, 0x0A, start + 18},
    };
    for (std::size_t len = start; len <= all.size(); ++len) {
        const bytes file(all.begin(), all.begin() + static_cast<long>(len));
        std::vector<item> got;
        const auto res = objfmt::walk_globals(file, start, [&](const objfmt::global_item& g) {
            got.push_back({g.name_at, g.seg, g.value_at});
        });
        const std::size_t ends[] = {start + 11, start + 15, start + 20};
        std::size_t whole = 0;
        for (auto e : ends)
            whole += e <= len;
        EXPECT_EQ(got, std::vector<item>(want.begin(), want.begin() + static_cast<long>(whole)))
            << len;
        EXPECT_EQ(res.truncated, len < all.size()) << len;
        if (len == all.size()) {
            EXPECT_EQ(res.at, all.size());
        }
    }
    std::vector<item> none;
    EXPECT_FALSE(objfmt::walk_globals(bytes{0x00, 0x00}, 0, [&](const objfmt::global_item&) {
                     none.push_back({});
                 }).truncated);
    EXPECT_TRUE(none.empty());
}

} // namespace
