// The shared sinks, and the search for zero bytes eight at a time.
#include "common/host.hpp"
#include "common/sink.hpp"
#include "common/zero_search.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

const bytes some{'a', 0x00, 0xF7, 'b'};

TEST(Sinks, MemorySinksKeepEveryBlock) {
    bytes v;
    ulk::vector_sink vs(v);
    ulk::string_sink ss;
    for (ulk::byte_sink* s :
         {static_cast<ulk::byte_sink*>(&vs), static_cast<ulk::byte_sink*>(&ss)}) {
        EXPECT_EQ(s->write(some), 0);
        EXPECT_EQ(s->write({}), 0);
        EXPECT_EQ(s->write(some), 0);
    }
    const bytes twice{'a', 0x00, 0xF7, 'b', 'a', 0x00, 0xF7, 'b'};
    EXPECT_EQ(v, twice);
    EXPECT_EQ(ss.text, std::string(twice.begin(), twice.end()));
}

// The error number is the one of the write that failed: a full device, a stream not open for
// writing.
TEST(Sinks, StreamSinkGivesTheErrorOfTheFailedWrite) {
    if (ulk::windows_build)
        GTEST_SKIP() << "/dev/full, a device that is always full, is POSIX's";
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr) << "fopen /dev/full: " << std::strerror(errno);
    std::FILE* read_only = std::fopen("/dev/null", "r");
    ASSERT_NE(read_only, nullptr) << "fopen /dev/null: " << std::strerror(errno);
    std::FILE* good = std::tmpfile();
    ASSERT_NE(good, nullptr) << "std::tmpfile: " << std::strerror(errno);
    std::setvbuf(full, nullptr, _IONBF, 0);
    std::setvbuf(read_only, nullptr, _IONBF, 0);
    ulk::stream_sink to_full(*full);
    ulk::stream_sink to_read_only(*read_only);
    ulk::stream_sink to_good(*good);
    EXPECT_EQ(to_full.write(some), ENOSPC);
    EXPECT_EQ(to_full.write({}), 0);
    EXPECT_EQ(to_read_only.write(some), EBADF);
    EXPECT_EQ(to_good.write(some), 0);
    std::rewind(good);
    std::array<std::uint8_t, 8> back{};
    EXPECT_EQ(std::fread(back.data(), 1, back.size(), good), some.size());
    EXPECT_TRUE(std::equal(some.begin(), some.end(), back.begin()));
    std::fclose(full);
    std::fclose(read_only);
    std::fclose(good);
}

struct fake_file {
    int answer = 0;
    std::size_t taken = 0;
    int write(std::span<const std::uint8_t> data) {
        taken += data.size();
        return answer;
    }
};

TEST(Sinks, FileSinkPassesTheFilesAnswerOn) {
    fake_file f;
    ulk::file_sink<fake_file> s(f);
    EXPECT_EQ(s.write(some), 0);
    f.answer = ENOSPC;
    EXPECT_EQ(s.write(some), ENOSPC);
    EXPECT_EQ(f.taken, 2 * some.size());
}

// Every pattern of zero bytes among eight, the others taken from values that a careless test
// of the top bit or a borrow between bytes would mistake for zero.
TEST(ZeroSearch, FirstZeroOfEveryPattern) {
    const std::array<std::uint8_t, 4> others{0x01, 0x7F, 0x80, 0xFF};
    for (unsigned zeros = 0; zeros < 256; ++zeros) {
        for (std::size_t fill = 0; fill < others.size(); ++fill) {
            std::array<std::uint8_t, 8> b{};
            std::size_t want = 8;
            for (std::size_t k = 0; k < 8; ++k) {
                const bool zero = (zeros >> k & 1u) != 0;
                b[k] = zero ? 0 : others[(fill + k) % others.size()];
                if (zero && want == 8)
                    want = k;
            }
            const ulk::word w = ulk::load_word(b, 0);
            ASSERT_EQ(ulk::first_zero(w), want) << "zeros " << zeros << " fill " << fill;
            // The mask flags the zero bytes and nothing else.
            const ulk::word mask = ulk::zero_bytes(w);
            for (std::size_t k = 0; k < 8; ++k) {
                std::array<std::uint8_t, 8> m{};
                std::memcpy(m.data(), &mask, m.size());
                ASSERT_EQ(m[k], b[k] == 0 ? 0x80 : 0x00) << "zeros " << zeros << " byte " << k;
            }
        }
    }
}

TEST(ZeroSearch, LoadWordTakesTheBytesAtItsPlace) {
    const bytes data{1, 2, 3, 4, 5, 6, 7, 8, 0, 10};
    EXPECT_EQ(ulk::first_zero(ulk::load_word(data, 0)), 8u);
    EXPECT_EQ(ulk::first_zero(ulk::load_word(data, 1)), 7u);
    EXPECT_EQ(ulk::first_zero(ulk::load_word(data, 2)), 6u);
}

} // namespace
