// The command-line layer shared by the programs: the conversion of numbers.
#include "common/command_line.hpp"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

TEST(ToInt32, ConvertsLikeTheCLibraryAndSaturates) {
    struct row {
        const char* in;
        std::int32_t want;
    } rows[] = {
        {"4096", 4096},
        {"4096k", 4096},
        {"  \t+12", 12},
        {"-5", -5},
        {"$1000", 0},
        {"0x10", 0},
        {"", 0},
        {"-", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999999999999999", 2147483647},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"- 5", 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ulk::to_int32(r.in), r.want) << r.in;
}

} // namespace
