#include "atkel/options.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(Options, Addresses) {
    const struct row {
        std::string text;
        std::optional<std::uint16_t> want;
    } rows[] = {
        {"2049", 0x0801},    {"$0801", 0x0801}, {"0x0801", 0x0801}, {"0X1c01", 0x1C01},
        {"$fFfF", 0xFFFF},   {"65535", 0xFFFF}, {"0", 0},           {"$0", 0},
        {"000002049", 2049}, {"65536", {}},     {"$10000", {}},     {"0x10000", {}},
        {"99999999999", {}}, {"", {}},          {"$", {}},          {"0x", {}},
        {"-1", {}},          {"+1", {}},        {" 1", {}},         {"1 ", {}},
        {"12a", {}},         {"$12g", {}},      {"0801h", {}},      {"0b101", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(atkel::parse_address(r.text), r.want);
    }
}

TEST(Options, DefaultOutput) {
    const struct row {
        std::string in, want;
    } rows[] = {
        {"prog.bas", "prog.prg"},
        {"prog", "prog.prg"},
        {"prog.", "prog.prg"},
        {"a.b.txt", "a.b.prg"},
        {"dir.v2/prog", "dir.v2/prog.prg"},
        {"dir/prog.bas", "dir/prog.prg"},
        {".basic", ".basic.prg"},
        {"dir/.basic", "dir/.basic.prg"},
        {"prog.prg", "prog.prg"},
        {"", ".prg"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(atkel::default_output(r.in), r.want);
    }
}

TEST(Options, Words) {
    using atkel::action;
    const struct row {
        std::vector<const char*> args;
        action what;
        std::uint16_t load;
        std::string input, output; // "" for none
        std::string error;
    } rows[] = {
        {{"p.bas"}, action::run, 0x0801, "p.bas", "", ""},
        {{"-a", "$0401", "p.bas"}, action::run, 0x0401, "p.bas", "", ""},
        {{"-a1025", "p.bas"}, action::run, 0x0401, "p.bas", "", ""},
        {{"p.bas", "-a", "0x1001", "-o", "x"}, action::run, 0x1001, "p.bas", "x", ""},
        {{"-ox", "-a4097", "-a", "2049", "-o", "y", "p.bas"},
         action::run,
         0x0801,
         "p.bas",
         "y",
         ""},
        {{"-o", "-", "-"}, action::run, 0x0801, "-", "-", ""},
        {{"-o", "-h", "p"}, action::run, 0x0801, "p", "-h", ""},
        {{"--", "-h"}, action::run, 0x0801, "-h", "", ""},
        {{"--", "--"}, action::run, 0x0801, "--", "", ""},
        {{""}, action::run, 0x0801, "", "", ""},
        {{"-h"}, action::help, 0x0801, "", "", ""},
        {{"a", "b", "-h"}, action::error, 0x0801, "", "", "more than one input file: 'a' and 'b'"},
        {{"-v", "-x"}, action::version, 0x0801, "", "", ""},
        {{"-x", "-v"}, action::error, 0x0801, "", "", "unknown option '-x'"},
        {{"-hv"}, action::error, 0x0801, "", "", "unknown option '-hv'"},
        {{"--help"}, action::error, 0x0801, "", "", "unknown option '--help'"},
        {{}, action::error, 0x0801, "", "", "no input file"},
        {{"-o", "x"}, action::error, 0x0801, "", "", "no input file"},
        {{"p", "-a"}, action::error, 0x0801, "", "", "option -a needs a load address"},
        {{"p", "-o"}, action::error, 0x0801, "", "", "option -o needs a file name"},
        {{"-o", "", "p"}, action::error, 0x0801, "", "", "option -o needs a file name"},
        {{"-a", "-h", "p"},
         action::error,
         0x0801,
         "",
         "",
         "bad load address '-h': 0 to 65535, decimal or hexadecimal after $ or 0x"},
        {{"-a$10000", "p"},
         action::error,
         0x0801,
         "",
         "",
         "bad load address '$10000': 0 to 65535, decimal or hexadecimal after $ or 0x"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.args.empty() ? "(none)" : r.args[0]);
        const auto o = atkel::read_options(r.args);
        EXPECT_EQ(o.what, r.what);
        EXPECT_EQ(o.error, r.error);
        if (r.what != action::run)
            continue;
        EXPECT_EQ(o.s.load, r.load);
        EXPECT_EQ(std::string(o.s.input), r.input);
        EXPECT_EQ(o.s.output ? std::string(o.s.output) : "", r.output);
    }
}

} // namespace
