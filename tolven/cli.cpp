#include "cli.hpp"

#include "common/host.hpp"
#include "common/output.hpp"

#include "messages.hpp"
#include "output.hpp"
#include "relocate.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#ifndef ULK_VERSION
#define ULK_VERSION "unknown"
#endif

namespace tolven {

namespace {

// The command-line state: set by option words, kept for every file name after them.
struct settings {
    new_bases bases;
    const char* out_name = "a.ulk";
    extract_choice extract = extract_choice::whole;
    bool write_failed = false; // some output file was not written whole
};

void usage() {
    std::fputs("tolven: relocates 'ulk' files\n"
               "  tolven [options] [filenames...]\n"
               "options:\n"
               "  -v        = print version number\n"
               "  -h, -?    = print this help\n"
               "  -b? adr   = relocates segment '?' (i.e. 't' for text segment,\n"
               "              'd' for data, 'b' for bss and 'z' for zeropage) to the new\n"
               "              address 'adr'.\n"
               "  -o file   = uses 'file' as output file. otherwise write to 'a.ulk'.\n"
               "  -x?       = extracts text '?'='t' or data '?'='d' segment from file\n"
               "              instead of writing back the whole file\n",
               stdout);
}

void version() {
    std::fputs("tolven version 0.2 (ulktools " ULK_VERSION ", 6502/65816 ulk object relocator)\n",
               stdout);
}

// Index of a segment letter in new_bases: t, d, b, z; -1 for any other character.
int segment_index(char c) {
    switch (c) {
    case 't':
        return 0;
    case 'd':
        return 1;
    case 'b':
        return 2;
    case 'z':
        return 3;
    default:
        return -1;
    }
}

// The value of an option: the text glued to it, else the next word, which is used up; nullptr
// when the option is the last word.
const char* option_value(const char* glued, int argc, char** argv, int& i) {
    if (*glued != '\0')
        return glued;
    if (i + 1 < argc)
        return argv[++i];
    return nullptr;
}

// -b? adr
void option_base(settings& s, int argc, char** argv, int& i) {
    const char* word = argv[i];
    const int seg = segment_index(word[2]);
    if (seg < 0) {
        // For a bare "-b" the character is the word's NUL, written out as it is.
        std::printf("Unknown segment type '%c' - ignored!\n", word[2]);
        return;
    }
    const char* value = option_value(word + 3, argc, argv, i);
    if (!value)
        return;
    s.bases.given[static_cast<std::size_t>(seg)] = true;
    s.bases.value[static_cast<std::size_t>(seg)] = objfmt::to_int32(value);
}

// -o file
void option_out(settings& s, int argc, char** argv, int& i) {
    if (const char* value = option_value(argv[i] + 2, argc, argv, i))
        s.out_name = value;
}

// -x?
void option_extract(settings& s, const char* word) {
    switch (word[2]) {
    case 't':
        s.extract = extract_choice::text;
        break;
    case 'd':
        s.extract = extract_choice::data;
        break;
    case 'b':
    case 'z':
        std::printf("Cannot extract segment type '%c' - ignored!\n", word[2]);
        break;
    default:
        std::printf("Unknown segment type '%c' - ignored!\n", word[2]);
        break;
    }
}

// Reads, relocates and writes one file; false when its buffer could not be allocated.
bool process_file(const char* name, settings& s) {
    std::error_code ec;
    const std::uintmax_t reported = std::filesystem::file_size(name, ec);
    const std::uintmax_t size = ec ? 0 : reported;
    std::unique_ptr<std::uint8_t[]> image;
    if (size <= SIZE_MAX)
        image.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    if (!image) {
        std::fputs("Oops, no more memory!\n", stderr);
        return false;
    }
    const auto in_size = static_cast<std::size_t>(size);

    std::printf("tolven: read file %s -> %s\n", name, s.out_name);
    std::FILE* in = ulk::open_stream(name, "rb");
    if (!in) {
        error("read '%s': %s\n", name, std::strerror(errno));
        return true;
    }
    // Unbuffered: the whole file arrives in one read call, straight into the image.
    std::setvbuf(in, nullptr, _IONBF, 0);
    const std::size_t got = in_size > 0 ? std::fread(image.get(), 1, in_size, in) : 0;
    std::fclose(in);

    file_record file;
    file.in_name = name;
    file.in_size = in_size;
    file.image = {image.get(), got};
    const relocation r = relocate(file, s.bases, s.extract);
    if (r.text_past_end)
        error("%s: Warning: relocation table entries past segment end!\n", name);
    if (r.data_past_end)
        error("%s: Warning: relocation table entries past segment end!\n", name);
    switch (r.what) {
    case verdict::not_ulk:
        error("%s: not an ulk file!\n", name);
        objfmt::print_hint(stdout, r.hint, name);
        break;
    case verdict::size32:
        error("%s: 32 bit size not supported\n", name);
        break;
    case verdict::pagewise:
        error("%s: pagewise relocation not supported\n", name);
        break;
    case verdict::truncated:
        error("%s: truncated file\n", name);
        break;
    case verdict::relocated:
        if (write_output(s.out_name, r.out) == write_status::write_failed)
            s.write_failed = true;
        break;
    }
    return true;
}

int walk(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return exit_ok;
    }
    settings s;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (word[0] != '-') {
            if (!process_file(word, s))
                return exit_failure;
            continue;
        }
        switch (word[1]) {
        case 'v':
            version();
            break;
        case 'h':
        case '?':
            usage();
            return s.write_failed ? exit_failure : exit_ok;
        case 'b':
            option_base(s, argc, argv, i);
            break;
        case 'o':
            option_out(s, argc, argv, i);
            break;
        case 'x':
            option_extract(s, word);
            break;
        default:
            error("%s unknown option, use '-?' for help\n", word);
            break;
        }
    }
    return s.write_failed ? exit_failure : exit_ok;
}

} // namespace

int run(int argc, char** argv) {
    const int status = walk(argc, argv);
    // Progress lines lost on the way out are a failed run too.
    if (const int e = ulk::output_error(stdout)) {
        error("standard output: %s\n", std::strerror(e));
        return exit_failure;
    }
    return status;
}

} // namespace tolven
