// Scanning sixteen bytes at a time. A block of sixteen bytes is loaded once and compared as a
// whole; each comparison gives a mask with bit k set for byte k of the block, in memory order.
//
// Two kinds of block do the same work: `portable`, two 64-bit words in standard C++ (see
// zero_search.hpp), and `sse2`, the x86-64 vector unit, which every x86-64 processor has.
// `native` is the faster one the build has; a build with ULK_PORTABLE_SCAN takes `portable`
// everywhere, so that its programs, tests and fuzz targets run that kind alone. The scanning
// functions below take the kind as a template argument, and the tests run them with each.
#pragma once

#include "common/zero_search.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(ULK_PORTABLE_SCAN)
#define ULK_SCAN_SSE2 1
#include <emmintrin.h>
#endif

namespace ulk::scan {

inline constexpr std::size_t block = 16;
// Bit k stands for byte k of a block.
using mask = std::uint32_t;

// The index of the lowest bit set in m (m not 0).
constexpr std::size_t first(mask m) {
    return static_cast<std::size_t>(std::countr_zero(m));
}

// Sixteen bytes in two 64-bit words.
struct portable {
    struct bytes {
        word lo;
        word hi;
    };

    // The sixteen bytes of data from at on; at + 16 must not pass the end of data.
    static bytes load(std::span<const std::uint8_t> data, std::size_t at) {
        const auto s = data.subspan(at, block);
        return {load_word(s, 0), load_word(s, word_bytes)};
    }

    // Bytes whose top bit is set.
    static mask high(bytes v) { return ulk::gather(v.lo & ~low7) | ulk::gather(v.hi & ~low7) << 8; }
    // Bytes equal to b.
    static mask equal(bytes v, std::uint8_t b) {
        const word p = ones * b;
        return ulk::gather(zero_bytes(v.lo ^ p)) | ulk::gather(zero_bytes(v.hi ^ p)) << 8;
    }
    // Bytes equal in a and b.
    static mask equal(bytes a, bytes b) {
        return ulk::gather(zero_bytes(a.lo ^ b.lo)) | ulk::gather(zero_bytes(a.hi ^ b.hi)) << 8;
    }
};

#ifdef ULK_SCAN_SSE2
// Sixteen bytes in one SSE2 register.
struct sse2 {
    using bytes = __m128i;

    static bytes load(std::span<const std::uint8_t> data, std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data.subspan(at, block).data()));
    }
    static mask high(bytes v) { return static_cast<mask>(_mm_movemask_epi8(v)); }
    static mask equal(bytes v, std::uint8_t b) {
        return static_cast<mask>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(b)))));
    }
    static mask equal(bytes a, bytes b) {
        return static_cast<mask>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
    }
};
using native = sse2;
#else
using native = portable;
#endif

// The first index from `from` on whose byte differs from b; data.size() when there is none.
template <class V = native>
std::size_t run_end(std::span<const std::uint8_t> data, std::size_t from, std::uint8_t b) {
    std::size_t p = from;
    while (data.size() - p >= block) {
        const mask same = V::equal(V::load(data, p), b);
        if (same != 0xFFFFu)
            return p + first(~same);
        p += block;
    }
    while (p < data.size() && data[p] == b)
        ++p;
    return p;
}

// The first index p in [from, limit) where the byte is `escape` or four equal bytes begin;
// limit when there is none. Every p below limit must have three bytes after it in data.
template <class V = native>
std::size_t find_run_or(std::span<const std::uint8_t> data, std::size_t from, std::size_t limit,
                        std::uint8_t escape) {
    std::size_t p = from;
    // The block at p + 3 reaches p + 18, which is below limit + 3 <= data.size().
    while (limit - p >= block) {
        const auto a = V::load(data, p);
        const auto b = V::load(data, p + 1);
        const auto c = V::load(data, p + 2);
        const auto d = V::load(data, p + 3);
        const mask m = (V::equal(a, b) & V::equal(b, c) & V::equal(c, d)) | V::equal(a, escape);
        if (m != 0)
            return p + first(m);
        p += block;
    }
    while (p < limit && data[p] != escape &&
           !(data[p + 1] == data[p] && data[p + 2] == data[p] && data[p + 3] == data[p]))
        ++p;
    return p;
}

// Bytes of a block that are 0 or have their top bit set: the bytes that end a span of plain
// 7-bit text.
template <class V = native> mask zero_or_high(typename V::bytes v) {
    return V::equal(v, 0) | V::high(v);
}

} // namespace ulk::scan
