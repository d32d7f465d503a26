#include "archive_builder.hpp"
#include "dunnik/archive.hpp"
#include "dunnik/modes.hpp"
#include "dunnik/stream.hpp"

#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;
namespace arc = testsupport::arc;

bytes rep(std::size_t n, std::uint8_t b) {
    return bytes(n, b);
}

bytes cat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The whole entry the library writes for data stored as "N", fed in pieces of chunk bytes.
bytes write_one(const bytes& data, std::size_t chunk = 0) {
    bytes out;
    dunnik::vector_sink sink(out);
    dunnik::out_buffer buf(64); // small, so that the buffer is drained many times over
    buf.attach(sink);
    dunnik::memory_source src(data, chunk);
    const bytes name{'N'};
    dunnik::write_entry(buf, name, src);
    EXPECT_EQ(buf.flush(), 0);
    return out;
}

// The coded data between the name's 00 and the end-of-entry marker.
bytes coded_of(const bytes& entry) {
    EXPECT_GE(entry.size(), 4u);
    EXPECT_EQ(entry[0], 'N');
    EXPECT_EQ(entry[1], 0x00);
    EXPECT_EQ(entry[entry.size() - 2], 0xF7);
    EXPECT_EQ(entry[entry.size() - 1], 0x00);
    return bytes(entry.begin() + 2, entry.end() - 2);
}

TEST(Encoder, WritesTheCodedDataTheRulesGive) {
    struct row {
        const char* what;
        bytes in;
        bytes want;
    } rows[] = {
        {"empty file", {}, {}},
        {"no runs", {0x41, 0x42, 0x43}, {0x41, 0x42, 0x43}},
        {"run of 3 stays literal", rep(3, 0x41), {0x41, 0x41, 0x41}},
        {"run of 4 is coded", rep(4, 0x41), {0xF7, 0x04, 0x41}},
        {"coded run then literals",
         {0x41, 0x41, 0x41, 0x41, 0x42, 0x41},
         {0xF7, 0x04, 0x41, 0x42, 0x41}},
        {"one F7", {0xF7}, {0xF7, 0x01, 0xF7}},
        {"two F7", rep(2, 0xF7), {0xF7, 0x02, 0xF7}},
        {"three F7", rep(3, 0xF7), {0xF7, 0x03, 0xF7}},
        {"four F7", rep(4, 0xF7), {0xF7, 0x04, 0xF7}},
        {"255 zeros", rep(255, 0x00), {0xF7, 0xFF, 0x00}},
        {"256 zeros", rep(256, 0x00), {0xF7, 0xFF, 0x00, 0x00}},
        {"258 zeros", rep(258, 0x00), {0xF7, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        {"259 zeros", rep(259, 0x00), {0xF7, 0xFF, 0x00, 0xF7, 0x04, 0x00}},
        {"510 zeros", rep(510, 0x00), {0xF7, 0xFF, 0x00, 0xF7, 0xFF, 0x00}},
        {"300 F7", rep(300, 0xF7), {0xF7, 0xFF, 0xF7, 0xF7, 0x2D, 0xF7}},
        {"F7 between literals", {0x41, 0xF7, 0x42}, {0x41, 0xF7, 0x01, 0xF7, 0x42}},
        {"run of 4 at the very end",
         {0x01, 0x02, 0x03, 0x09, 0x09, 0x09, 0x09},
         {0x01, 0x02, 0x03, 0xF7, 0x04, 0x09}},
    };
    for (const auto& r : rows) {
        // Whole, byte by byte, and in pieces that cut runs in every place.
        for (std::size_t chunk : std::initializer_list<std::size_t>{0, 1, 2, 3, 5}) {
            EXPECT_EQ(coded_of(write_one(r.in, chunk)), r.want) << r.what << ", chunk " << chunk;
        }
        EXPECT_EQ(arc::reference_encode(r.in), r.want) << r.what << " (reference)";
    }
}

struct decoded {
    dunnik::result check;
    std::vector<arc::entry> entries;
    dunnik::result last; // what ended the walk
};

// Walks a whole archive with the library, fed in pieces of chunk bytes.
decoded read_all(const bytes& a, std::size_t chunk = 0) {
    decoded d;
    dunnik::memory_source src(a, chunk);
    dunnik::in_buffer in(src);
    d.check = dunnik::check_archive(in);
    d.last = d.check;
    if (d.check != dunnik::result::complete)
        return d;
    dunnik::out_buffer out(16);
    std::string name;
    while ((d.last = dunnik::read_name(in, name)) == dunnik::result::complete) {
        arc::entry e;
        e.name = name;
        dunnik::vector_sink sink(e.data);
        out.attach(sink);
        d.last = dunnik::read_data(in, &out);
        EXPECT_EQ(out.flush(), 0);
        e.complete = d.last == dunnik::result::complete;
        d.entries.push_back(e);
        if (!e.complete)
            break;
    }
    return d;
}

// The same walk with the reference reader, in the library's terms.
decoded reference_read(const bytes& a) {
    const arc::contents c = arc::reference_decode(a);
    decoded d;
    d.check = c.rejected ? dunnik::result::rejected : dunnik::result::complete;
    d.entries = c.entries;
    if (c.rejected)
        d.last = dunnik::result::rejected;
    else if (!c.entries.empty() && !c.entries.back().complete)
        d.last = dunnik::result::cut_short;
    else
        d.last = dunnik::result::end_of_archive;
    return d;
}

void expect_same(const decoded& got, const decoded& want, const std::string& what) {
    EXPECT_EQ(got.check, want.check) << what;
    EXPECT_EQ(got.last, want.last) << what;
    ASSERT_EQ(got.entries.size(), want.entries.size()) << what;
    for (std::size_t i = 0; i < got.entries.size(); ++i) {
        EXPECT_EQ(got.entries[i].name, want.entries[i].name) << what << ", entry " << i;
        EXPECT_EQ(got.entries[i].data, want.entries[i].data) << what << ", entry " << i;
        EXPECT_EQ(got.entries[i].complete, want.entries[i].complete) << what << ", entry " << i;
    }
}

using R = dunnik::result;

TEST(Decoder, ReadsSoundAndDamagedArchives) {
    struct row {
        const char* what;
        bytes in;
        R check;
        std::vector<arc::entry> entries;
        R last;
    } rows[] = {
        {"no entries", {0x01}, R::complete, {}, R::end_of_archive},
        {"empty file", {}, R::rejected, {}, R::rejected},
        {"version 02", {0x02, 0x41, 0x00, 0xF7, 0x00}, R::rejected, {}, R::rejected},
        {"count 2 run",
         {0x01, 0x41, 0x00, 0x41, 0xF7, 0x02, 0x41, 0xF7, 0x00},
         R::complete,
         {{"A", {0x41, 0x41, 0x41}, true}},
         R::end_of_archive},
        {"count 1 run",
         {0x01, 0x41, 0x00, 0xF7, 0x01, 0x42, 0xF7, 0x00},
         R::complete,
         {{"A", {0x42}, true}},
         R::end_of_archive},
        {"empty entry then F7 run",
         {0x01, 0x41, 0x00, 0xF7, 0x00, 0x42, 0x00, 0xF7, 0x03, 0xF7, 0xF7, 0x00},
         R::complete,
         {{"A", {}, true}, {"B", {0xF7, 0xF7, 0xF7}, true}},
         R::end_of_archive},
        {"end after the name", {0x01, 0x41, 0x00}, R::complete, {{"A", {}, false}}, R::cut_short},
        {"end inside a name", {0x01, 0x41, 0x42}, R::complete, {}, R::end_of_archive},
        {"end after F7",
         {0x01, 0x41, 0x00, 0x43, 0xF7},
         R::complete,
         {{"A", {0x43}, false}},
         R::cut_short},
        {"end after the count",
         {0x01, 0x41, 0x00, 0x43, 0xF7, 0x05},
         R::complete,
         {{"A", {0x43}, false}},
         R::cut_short},
        {"empty name",
         {0x01, 0x00, 0x41, 0xF7, 0x00},
         R::complete,
         {{"", {0x41}, true}},
         R::end_of_archive},
        {"bytes after the last entry with no 00",
         {0x01, 0x41, 0x00, 0xF7, 0x00, 0x43, 0x44},
         R::complete,
         {{"A", {}, true}},
         R::end_of_archive},
    };
    for (const auto& r : rows) {
        for (std::size_t chunk : std::initializer_list<std::size_t>{0, 1, 2}) {
            const decoded d = read_all(r.in, chunk);
            expect_same(d, {r.check, r.entries, r.last},
                        std::string(r.what) + ", chunk " + std::to_string(chunk));
        }
        expect_same(reference_read(r.in), {r.check, r.entries, r.last},
                    std::string(r.what) + " (reference)");
    }
}

TEST(Decoder, ListingDropsTheDataButFindsTheNextEntry) {
    const bytes a = arc::builder().entry("one", rep(1000, 0xF7)).entry("two", "xyz").get();
    dunnik::memory_source src(a, 7);
    dunnik::in_buffer in(src);
    ASSERT_EQ(dunnik::check_archive(in), R::complete);
    std::string name;
    std::vector<std::string> names;
    while (dunnik::read_name(in, name) == R::complete) {
        names.push_back(name);
        ASSERT_EQ(dunnik::read_data(in, nullptr), R::complete);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
}

TEST(Decoder, KeepsLongNamesWholeUpToTheLimit) {
    const std::string n300(300, 'n');
    const std::string huge(dunnik::max_name + 10, 'h');
    const bytes a = arc::builder().entry(n300, "a").entry(huge, "b").entry("last", "c").get();
    const decoded d = read_all(a, 4096);
    ASSERT_EQ(d.entries.size(), 3u);
    EXPECT_EQ(d.entries[0].name, n300);
    EXPECT_EQ(d.entries[1].name, huge.substr(0, dunnik::max_name));
    EXPECT_EQ(d.entries[1].data, bytes{'b'});
    EXPECT_EQ(d.entries[2].name, "last");
    EXPECT_EQ(d.last, R::end_of_archive);
}

// Data with every kind of run: short, exactly 4, long, F7 alone and in runs, runs of a byte
// that the next piece goes on with.
bytes generated(std::uint32_t seed, std::size_t size) {
    std::mt19937 rng(seed);
    bytes out;
    const std::size_t lengths[] = {1, 1, 1, 2, 3, 4, 5, 8, 254, 255, 256, 259, 700};
    const std::uint8_t values[] = {0xF7, 0xF7, 0x00, 0x41, 0x42, 0xFF};
    while (out.size() < size) {
        const std::size_t n = lengths[rng() % std::size(lengths)];
        const std::uint8_t b =
            rng() % 3 == 0 ? static_cast<std::uint8_t>(rng()) : values[rng() % std::size(values)];
        out.insert(out.end(), std::min(n, size - out.size()), b);
    }
    return out;
}

TEST(RoundTrip, EncoderMatchesTheRulesAndDecodingGivesBackTheInput) {
    std::vector<bytes> inputs;
    for (std::uint32_t seed = 1; seed <= 40; ++seed)
        inputs.push_back(generated(seed, seed * 97));
    inputs.push_back(generated(99, 3 * dunnik::block_size + 17));
    // One run across several blocks, and runs straddling a block's end.
    inputs.push_back(cat({rep(5, 0x10), rep(2 * dunnik::block_size + 3, 0x20), rep(2, 0x30)}));
    inputs.push_back(cat({rep(dunnik::block_size - 2, 0x41), rep(4, 0xF7), rep(3, 0x41)}));
    inputs.push_back(rep(100000, 0xF7));
    for (int b = 0; b < 256; ++b)
        inputs.push_back(rep(static_cast<std::size_t>(b % 9 + 1), static_cast<std::uint8_t>(b)));

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const bytes& in = inputs[i];
        const bytes want = arc::reference_encode(in);
        for (std::size_t chunk : std::initializer_list<std::size_t>{0, 1, 3, 11, 4096}) {
            if (chunk == 1 && in.size() > 20000)
                continue;
            const bytes entry = write_one(in, chunk);
            ASSERT_EQ(coded_of(entry), want) << "input " << i << ", chunk " << chunk;
            const decoded d = read_all(cat({{0x01}, entry}), chunk);
            ASSERT_EQ(d.entries.size(), 1u);
            ASSERT_EQ(d.entries[0].data, in) << "input " << i << ", chunk " << chunk;
        }
    }
}

TEST(Truncation, EveryPrefixOfASoundArchiveReadsLikeTheReference) {
    const bytes sound = arc::builder()
                            .entry("first", generated(5, 600))
                            .entry("", "")
                            .entry("F7s", rep(300, 0xF7))
                            .entry("last", "abcd")
                            .get();
    for (std::size_t n = 0; n <= sound.size(); ++n) {
        const bytes cut(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(n));
        for (std::size_t chunk : std::initializer_list<std::size_t>{0, 5})
            expect_same(read_all(cut, chunk), reference_read(cut), "prefix " + std::to_string(n));
    }
}

TEST(Writer, NewArchiveIsTheVersionByteThenEntries) {
    bytes out;
    dunnik::vector_sink sink(out);
    dunnik::out_buffer buf;
    buf.attach(sink);
    dunnik::start_archive(buf);
    const bytes name{'a', '/', 'b'};
    const bytes data{1, 2, 2, 2, 2, 2};
    dunnik::memory_source src(data);
    dunnik::write_entry(buf, name, src);
    ASSERT_EQ(buf.flush(), 0);
    EXPECT_EQ(out, arc::builder().entry("a/b", data).get());
}

// A sink that refuses every write, as a full disk does.
class failing_sink final : public dunnik::byte_sink {
  public:
    int write(std::span<const std::uint8_t>) override {
        ++calls;
        return ENOSPC;
    }
    int calls = 0;
};

TEST(Writer, KeepsTheFirstFailureAndStopsReadingTheFile) {
    failing_sink sink;
    dunnik::out_buffer buf(16);
    buf.attach(sink);
    const bytes data = generated(7, 10000);
    dunnik::memory_source src(data, 100);
    dunnik::write_entry(buf, bytes{'x'}, src);
    EXPECT_EQ(buf.flush(), ENOSPC);
    EXPECT_EQ(sink.calls, 1);
    EXPECT_FALSE(src.next().empty()) << "the file should not have been read to its end";
}

TEST(Modes, LettersAnywhereSelectOneOperation) {
    using op = dunnik::operation;
    struct row {
        const char* letters;
        op want;
        bool verbose;
    } rows[] = {
        {"", op::extract, false},  {"x", op::extract, false},  {"xv", op::extract, true},
        {"v", op::extract, true},  {"-X", op::extract, false}, {"L", op::extract, false},
        {"l", op::list, false},    {"lv", op::list, true},     {"c", op::create, false},
        {"-c", op::create, false}, {"cl", op::create, false},  {"lc", op::create, false},
        {"a", op::add, false},     {"ac", op::add, false},     {"xylophone-a", op::add, false},
        {"cvv", op::create, true}, {"all", op::add, false},
    };
    for (const auto& r : rows) {
        const dunnik::modes m = dunnik::read_modes(r.letters);
        EXPECT_EQ(dunnik::pick_operation(m), r.want) << r.letters;
        EXPECT_EQ(m.verbose, r.verbose) << r.letters;
    }
}

TEST(Modes, ArgumentCounts) {
    using op = dunnik::operation;
    // Counts take the program's name in: 3 is the mode letters and the archive's name.
    struct row {
        op operation;
        int count;
        bool fits;
    } rows[] = {
        {op::add, 2, false},    {op::add, 3, false},     {op::add, 4, true},
        {op::add, 40, true},    {op::create, 2, false},  {op::create, 3, false},
        {op::create, 4, true},  {op::create, 40, true},  {op::list, 2, false},
        {op::list, 3, true},    {op::list, 4, false},    {op::extract, 2, false},
        {op::extract, 3, true}, {op::extract, 4, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(dunnik::arguments_fit(r.operation, r.count), r.fits)
            << "operation " << static_cast<int>(r.operation) << ", count " << r.count;
    }
}

} // namespace
