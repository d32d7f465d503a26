// What every program does with its command line before and beside its own options.
#pragma once

#include "common/host.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace ulk {

// A program's entry point: the words after the program's name, standard output and standard
// error; returns the exit status.
using entry_point = int (*)(std::span<const char* const> args, std::FILE* out, std::FILE* err);

// The one place where the command line is taken from main: calls run with the words after the
// program's name (none when even that is missing), standard output and standard error. w says
// what becomes of wildcards on Windows (take_arguments): a program whose words are not all host
// files takes them as_typed and expands its file words with host_files.
int run_program(int argc, char** argv, entry_point run, wildcards w = wildcards::expanded);

// The decimal conversion of command-line numbers: leading white space, an optional sign, digits
// up to the first other character; 0 without digits; clamped to the signed 32-bit range.
std::int32_t to_int32(const char* text);

// The value of an option: the text glued to it (glued points just past the option's letters),
// else the next word, which is used up by moving i onto it, whatever it begins with; nullptr
// when the option is the last word.
const char* option_value(const char* glued, std::span<const char* const> args, std::size_t& i);

// What a walk over the words does after one of them.
enum class walk_step { go_on, stop };

// The walk of a program whose options hold for every file name after them: each word that
// begins with '-' is an option, handed to option(i), which may move i onto a value word it uses
// up; any other word is a file name, handed to file(name). Either ends the walk by returning
// walk_step::stop.
template <class Option, class File>
void walk_words(std::span<const char* const> args, Option option, File file) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const walk_step step = args[i][0] == '-' ? option(i) : file(args[i]);
        if (step == walk_step::stop)
            return;
    }
}

} // namespace ulk
