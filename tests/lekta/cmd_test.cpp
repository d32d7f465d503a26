#include "lekta/cmd.hpp"

#include <gtest/gtest.h>
#include <string_view>

namespace {

TEST(Cmd, HoldsTheSeventySixKeywordsInTokenOrder) {
    // Token value and text, one row of the table per line.
    const struct {
        unsigned token;
        std::string_view text;
    } rows[] = {
        {0x80, "end"},   {0x81, "for"},    {0x82, "next"},    {0x83, "data"},   {0x84, "input#"},
        {0x85, "input"}, {0x86, "dim"},    {0x87, "read"},    {0x88, "let"},    {0x89, "goto"},
        {0x8A, "run"},   {0x8B, "if"},     {0x8C, "restore"}, {0x8D, "gosub"},  {0x8E, "return"},
        {0x8F, "rem"},   {0x90, "stop"},   {0x91, "on"},      {0x92, "wait"},   {0x93, "load"},
        {0x94, "save"},  {0x95, "verify"}, {0x96, "def"},     {0x97, "poke"},   {0x98, "print#"},
        {0x99, "print"}, {0x9A, "cont"},   {0x9B, "list"},    {0x9C, "clr"},    {0x9D, "cmd"},
        {0x9E, "sys"},   {0x9F, "open"},   {0xA0, "close"},   {0xA1, "get"},    {0xA2, "new"},
        {0xA3, "tab("},  {0xA4, "to"},     {0xA5, "fn"},      {0xA6, "spc("},   {0xA7, "then"},
        {0xA8, "not"},   {0xA9, "step"},   {0xAA, "+"},       {0xAB, "-"},      {0xAC, "*"},
        {0xAD, "/"},     {0xAE, "^"},      {0xAF, "and"},     {0xB0, "or"},     {0xB1, ">"},
        {0xB2, "="},     {0xB3, "<"},      {0xB4, "sgn"},     {0xB5, "int"},    {0xB6, "abs"},
        {0xB7, "usr"},   {0xB8, "fre"},    {0xB9, "pos"},     {0xBA, "sqr"},    {0xBB, "rnd"},
        {0xBC, "log"},   {0xBD, "exp"},    {0xBE, "cos"},     {0xBF, "sin"},    {0xC0, "tan"},
        {0xC1, "atn"},   {0xC2, "peek"},   {0xC3, "len"},     {0xC4, "str$"},   {0xC5, "val"},
        {0xC6, "asc"},   {0xC7, "chr$"},   {0xC8, "left$"},   {0xC9, "right$"}, {0xCA, "mid$"},
        {0xCB, "go"},
    };
    ASSERT_EQ(std::size(rows), lekta::cmd.size());
    for (const auto& r : rows)
        EXPECT_EQ(lekta::cmd.at(r.token - 0x80), r.text) << std::hex << r.token;
}

TEST(Cmd, TokensAreExactlyEightyToCB) {
    for (unsigned b = 0; b < 256; ++b)
        EXPECT_EQ(lekta::is_token(static_cast<std::uint8_t>(b)), b >= 0x80 && b <= 0xCB) << b;
}

} // namespace
