// The command-line layer shared by the programs: the conversion of numbers, option values and
// the walk over options and file names.
#include "common/command_line.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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

// The value glued to the option, or the next word whatever it begins with, or none at the end.
TEST(OptionValue, GluedOrTheNextWord) {
    const char* const words[] = {"-a12", "-b", "-c", "-d"};
    const std::span<const char* const> args(words);
    std::size_t i = 0;
    EXPECT_STREQ(ulk::option_value(words[0] + 2, args, i), "12");
    EXPECT_EQ(i, 0u);
    i = 1;
    EXPECT_STREQ(ulk::option_value(words[1] + 2, args, i), "-c");
    EXPECT_EQ(i, 2u);
    i = 3;
    EXPECT_EQ(ulk::option_value(words[3] + 2, args, i), nullptr);
    EXPECT_EQ(i, 3u);
}

// Options and file names in the order given; a value word used up is no file name, and a stop
// from either side ends the walk.
TEST(WalkWords, OptionsAndFilesInOrder) {
    const char* const words[] = {"-x", "a", "-o", "b", "-", "c", "-s", "d"};
    const std::span<const char* const> args(words);
    std::vector<std::string> seen;
    ulk::walk_words(
        args,
        [&](std::size_t& i) {
            seen.push_back(words[i]);
            if (words[i][1] == 'o')
                seen.back() += ulk::option_value(words[i] + 2, args, i);
            return words[i][1] == 's' ? ulk::walk_step::stop : ulk::walk_step::go_on;
        },
        [&](const char* name) {
            seen.push_back(name);
            return ulk::walk_step::go_on;
        });
    EXPECT_EQ(seen, (std::vector<std::string>{"-x", "a", "-ob", "-", "c", "-s"}));

    seen.clear();
    ulk::walk_words(
        args, [&](std::size_t&) { return ulk::walk_step::go_on; },
        [&](const char* name) {
            seen.push_back(name);
            return std::string(name) == "c" ? ulk::walk_step::stop : ulk::walk_step::go_on;
        });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
