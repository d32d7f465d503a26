// Scanning sixteen bytes at a time: each kind of block the build has gives what a plain loop
// over the bytes gives, at every offset, around the block's edges and at the end of the data.
#include "common/scan.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <type_traits>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;
using ulk::scan::block;
using ulk::scan::mask;

// The byte-at-a-time answers.
std::size_t plain_run_end(std::span<const std::uint8_t> d, std::size_t from, std::uint8_t b) {
    while (from < d.size() && d[from] == b)
        ++from;
    return from;
}

std::size_t plain_find_run_or(std::span<const std::uint8_t> d, std::size_t from, std::size_t limit,
                              std::uint8_t escape) {
    for (std::size_t p = from; p < limit; ++p)
        if (d[p] == escape || (d[p + 1] == d[p] && d[p + 2] == d[p] && d[p + 3] == d[p]))
            return p;
    return limit;
}

template <class Pred> mask plain_mask(std::span<const std::uint8_t> d, Pred pred) {
    mask m = 0;
    for (std::size_t k = 0; k < block; ++k)
        if (pred(k))
            m |= mask{1} << k;
    (void)d;
    return m;
}

constexpr std::uint8_t fills[] = {0x00, 0x20, 0x7F, 0x80, 0xFF};
constexpr std::uint8_t telling[] = {0x00, 0x01, 0x7F, 0x80, 0xF7, 0xFF};
constexpr std::uint8_t escapes[] = {0xF7, 0x41};

// Bytes of a few kinds, so that runs of four, escapes and top bits all turn up often.
bytes random_bytes(std::mt19937& r, std::size_t n) {
    static constexpr std::uint8_t kinds[] = {0x00, 0x01, 0x41, 0x7F, 0x80, 0xF7, 0xFF};
    bytes d(n);
    for (auto& b : d)
        b = kinds[r() % std::size(kinds)];
    return d;
}

template <class V> class Scan : public testing::Test {};

#ifdef ULK_SCAN_SSE2
using kinds = testing::Types<ulk::scan::portable, ulk::scan::sse2>;
#else
using kinds = testing::Types<ulk::scan::portable>;
#endif
TYPED_TEST_SUITE(Scan, kinds);

TYPED_TEST(Scan, MasksGiveOneBitForEachByteInMemoryOrder) {
    using V = TypeParam;
    // Each telling byte at each place of a block of another byte, and blocks of mixed bytes.
    std::vector<bytes> blocks;
    for (const std::uint8_t fill : fills)
        for (const std::uint8_t odd : telling)
            for (std::size_t k = 0; k < block; ++k) {
                bytes d(block, fill);
                d[k] = odd;
                blocks.push_back(d);
            }
    std::mt19937 r(21);
    for (int n = 0; n < 200; ++n)
        blocks.push_back(random_bytes(r, block));
    for (const bytes& d : blocks) {
        const auto v = V::load(d, 0);
        const bytes next(d.begin() + 1, d.end());
        bytes shifted = next;
        shifted.push_back(0x55);
        const auto w = V::load(shifted, 0);
        EXPECT_EQ(V::high(v), plain_mask(d, [&](std::size_t k) { return d[k] >= 0x80; }));
        for (const std::uint8_t b : telling)
            EXPECT_EQ(V::equal(v, b), plain_mask(d, [&](std::size_t k) { return d[k] == b; }));
        EXPECT_EQ(V::equal(v, w), plain_mask(d, [&](std::size_t k) { return d[k] == shifted[k]; }));
        EXPECT_EQ(ulk::scan::zero_or_high<V>(v),
                  plain_mask(d, [&](std::size_t k) { return d[k] == 0 || d[k] >= 0x80; }));
    }
}

TYPED_TEST(Scan, LoadsFromAnyOffsetWithinTheData) {
    using V = TypeParam;
    bytes d(3 * block);
    for (std::size_t k = 0; k < d.size(); ++k)
        d[k] = static_cast<std::uint8_t>(k * 37);
    for (std::size_t at = 0; at + block <= d.size(); ++at)
        for (std::size_t k = 0; k < block; ++k)
            EXPECT_EQ(V::equal(V::load(d, at), d[at + k]) >> k & 1u, 1u) << at << ' ' << k;
}

TYPED_TEST(Scan, RunEndStopsAtTheFirstOtherByteOrTheEnd) {
    using V = TypeParam;
    // A run of b from every start, broken at every place (or not at all) in data of every
    // length up to three blocks.
    for (const std::uint8_t b : telling)
        for (std::size_t n = 0; n <= 3 * block + 1; ++n)
            for (std::size_t brk = 0; brk <= n; ++brk) {
                bytes d(n, b);
                if (brk < n)
                    d[brk] = static_cast<std::uint8_t>(b ^ 0x01);
                for (std::size_t from = 0; from <= n; ++from)
                    EXPECT_EQ(ulk::scan::run_end<V>(d, from, b), plain_run_end(d, from, b))
                        << n << ' ' << brk << ' ' << from;
            }
}

TYPED_TEST(Scan, FindRunOrFindsTheFirstEscapeOrRunOfFour) {
    using V = TypeParam;
    std::mt19937 r(4);
    for (int round = 0; round < 300; ++round) {
        const bytes d = random_bytes(r, 3 + r() % (4 * block));
        const std::size_t top = d.size() - 3;
        for (std::size_t from = 0; from <= top; ++from) {
            const std::size_t limit = from + r() % (top - from + 1);
            for (const std::uint8_t escape : escapes)
                ASSERT_EQ(ulk::scan::find_run_or<V>(d, from, limit, escape),
                          plain_find_run_or(d, from, limit, escape))
                    << round << ' ' << from << ' ' << limit;
        }
    }
}

TYPED_TEST(Scan, FindRunOrSeesARunAcrossTheBlockEdge) {
    using V = TypeParam;
    // Four equal bytes that begin at each place of the first block and reach into the next,
    // among bytes that never repeat.
    for (std::size_t at = 0; at < 2 * block; ++at) {
        bytes d(3 * block + 3);
        for (std::size_t k = 0; k < d.size(); ++k)
            d[k] = static_cast<std::uint8_t>(k + 1);
        for (std::size_t k = 0; k < 4; ++k)
            d[at + k] = 0x33;
        EXPECT_EQ(ulk::scan::find_run_or<V>(d, 0, d.size() - 3, 0xF7), at);
    }
}

TEST(Scan, NativeIsTheVectorUnitWhereTheBuildHasOne) {
#if (defined(__x86_64__) || defined(_M_X64)) && !defined(ULK_PORTABLE_SCAN)
    EXPECT_TRUE((std::is_same_v<ulk::scan::native, ulk::scan::sse2>));
#else
    EXPECT_TRUE((std::is_same_v<ulk::scan::native, ulk::scan::portable>));
#endif
}

} // namespace
