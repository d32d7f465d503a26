// Writes the benchmark's inputs, the same bytes on every run and every machine:
//   gen corpus SIZE FILE    SIZE bytes that look like 8-bit data (long runs of 00 and FF,
//                           short runs, many F7 bytes, random stretches)
//   gen basic SIZE FILE     a tokenised BASIC program of about SIZE bytes (load address,
//                           linked lines of keywords and text, end marker)
//   gen basics COUNT DIR    COUNT small BASIC programs of at most 600 bytes DIR/p0000.prg ...
//   gen objs COUNT DIR      COUNT small ulk object files DIR/o0000.ulk ...
//   gen small FILE          one small ulk object file with relocation tables and globals
//   gen large FILE          one ulk object file with text and data segments of 60,000 bytes
#include "ulk_builder.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

// splitmix64: small, fast and the same everywhere.
class rng {
  public:
    explicit rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // A number from lo to hi, both included.
    unsigned in(unsigned lo, unsigned hi) {
        return lo + static_cast<unsigned>(next() % (static_cast<std::uint64_t>(hi - lo) + 1));
    }
    std::uint8_t byte() { return static_cast<std::uint8_t>(next() & 0xFF); }
    bool chance(unsigned percent) { return in(1, 100) <= percent; }

  private:
    std::uint64_t s_;
};

// Writes blocks to a file and stops the program on a failed write.
class writer {
  public:
    explicit writer(const std::string& path) : path_(path), f_(std::fopen(path.c_str(), "wb")) {
        if (!f_) {
            std::perror(path.c_str());
            std::exit(1);
        }
    }
    ~writer() {
        if (std::fclose(f_) != 0) {
            std::perror(path_.c_str());
            std::exit(1);
        }
    }
    writer(const writer&) = delete;
    writer& operator=(const writer&) = delete;
    void put(const bytes& b) {
        if (!b.empty() && std::fwrite(b.data(), 1, b.size(), f_) != b.size()) {
            std::perror(path_.c_str());
            std::exit(1);
        }
    }

  private:
    std::string path_;
    std::FILE* f_;
};

void write_file(const std::string& path, const bytes& b) {
    writer w(path);
    w.put(b);
}

// One stretch of 8-bit data: the kinds are mixed roughly as in disk images and program files.
void corpus_stretch(rng& r, bytes& out) {
    const unsigned kind = r.in(0, 99);
    if (kind < 20) { // a long run of 00 or FF: empty sectors, cleared memory, bitmaps
        out.insert(out.end(), r.in(64, 4000), r.chance(60) ? 0x00 : 0xFF);
    } else if (kind < 45) { // short runs: graphics, tables, sprite data
        const unsigned n = r.in(32, 600);
        for (unsigned i = 0; i < n;) {
            const unsigned len = r.in(1, 7);
            const std::uint8_t b = r.chance(20) ? 0xF7 : r.byte();
            out.insert(out.end(), len, b);
            i += len;
        }
    } else if (kind < 60) { // plenty of F7: a fill pattern and bytes of code that hold it
        const unsigned n = r.in(16, 400);
        for (unsigned i = 0; i < n; ++i)
            out.push_back(r.chance(40) ? 0xF7 : r.byte());
    } else if (kind < 90) { // machine code and text: mostly distinct neighbours
        const unsigned n = r.in(64, 2000);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned c = r.in(0, 9);
            out.push_back(c < 4   ? static_cast<std::uint8_t>(r.in(0x20, 0x5A))
                          : c < 6 ? static_cast<std::uint8_t>(r.in(0xA0, 0xBD))
                                  : r.byte());
        }
    } else { // random stretches: packed or crunched data
        const unsigned n = r.in(256, 4096);
        for (unsigned i = 0; i < n; ++i)
            out.push_back(r.byte());
    }
}

void gen_corpus(std::uint64_t size, const std::string& path) {
    rng r(0xC64C64u);
    writer w(path);
    bytes block;
    std::uint64_t done = 0;
    while (done < size) {
        block.clear();
        while (block.size() < (1u << 20))
            corpus_stretch(r, block);
        if (block.size() > size - done)
            block.resize(static_cast<std::size_t>(size - done));
        w.put(block);
        done += block.size();
    }
}

// The text of one BASIC line: keyword tokens, names, numbers, quoted strings, a few bytes
// from CC to FF; never a 00.
void basic_text(rng& r, bytes& line) {
    static const char* const words[] = {"A", "B$", "I", "X1", "N%", "PT", "CO", "Q"};
    const unsigned parts = r.chance(3) ? r.in(40, 120) : r.in(2, 14);
    for (unsigned p = 0; p < parts; ++p) {
        const unsigned kind = r.in(0, 9);
        if (kind < 4) { // a statement or function keyword
            line.push_back(static_cast<std::uint8_t>(r.in(0x80, 0xCB)));
        } else if (kind < 6) { // a variable name
            for (const char* c = words[r.in(0, 7)]; *c; ++c)
                line.push_back(static_cast<std::uint8_t>(*c));
        } else if (kind < 8) { // a number
            const unsigned n = r.in(0, 65535);
            for (const char c : std::to_string(n))
                line.push_back(static_cast<std::uint8_t>(c));
        } else if (kind < 9) { // a quoted string, now and then with a token or a graphic
            line.push_back('"');
            const unsigned n = r.in(1, 30);
            for (unsigned i = 0; i < n; ++i) {
                const unsigned c = r.in(0, 19);
                line.push_back(c == 0   ? static_cast<std::uint8_t>(r.in(0x80, 0xCB))
                               : c == 1 ? static_cast<std::uint8_t>(r.in(0xCC, 0xFF))
                                        : static_cast<std::uint8_t>(r.in(0x20, 0x5A)));
            }
            line.push_back('"');
        } else { // punctuation
            static const char punct[] = " :,;()=";
            line.push_back(static_cast<std::uint8_t>(punct[r.in(0, 6)]));
        }
    }
}

void gen_basic(std::uint64_t size, const std::string& path, std::uint64_t seed = 0x0801u) {
    rng r(seed);
    writer w(path);
    const unsigned load = 0x0801;
    bytes block{static_cast<std::uint8_t>(load & 0xFF), static_cast<std::uint8_t>(load >> 8)};
    std::uint64_t done = 0;
    std::uint64_t addr = load;
    unsigned number = 0;
    bytes text;
    for (;;) {
        text.clear();
        basic_text(r, text);
        const std::uint64_t line_size = 2 + 2 + text.size() + 1;
        if (done + block.size() + line_size + 2 > size)
            break;
        addr += line_size;
        // The link is the next line's address in the 64K space; a link of 0 would end the
        // program, so the generator never writes one.
        unsigned link = static_cast<unsigned>(addr & 0xFFFF);
        if (link == 0)
            link = 1;
        number = (number + r.in(1, 10)) & 0xFFFF;
        testsupport::ulk_file::put16(block, link);
        testsupport::ulk_file::put16(block, number);
        block.insert(block.end(), text.begin(), text.end());
        block.push_back(0x00);
        if (block.size() >= (1u << 20)) {
            w.put(block);
            done += block.size();
            block.clear();
        }
    }
    block.push_back(0x00);
    block.push_back(0x00);
    w.put(block);
}

// Small programs, as a disk of them holds: each with a seed of its own.
void gen_basics(unsigned count, const std::string& dir) {
    rng r(0xBA51Cu);
    for (unsigned i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/p%04u.prg", i);
        gen_basic(r.in(27, 600), dir + name, 0x0801u + i + 1);
    }
}

// A small object file: a few options, short segments with relocation entries, some names.
testsupport::ulk_file object(rng& r, unsigned text_len, unsigned data_len) {
    testsupport::ulk_file f;
    f.version = 0;
    f.mode = static_cast<std::uint16_t>(0x1000 | (r.chance(10) ? 0x8000 : 0) | r.in(0, 3));
    f.text_base = static_cast<std::uint16_t>(r.in(0x0400, 0x8000));
    f.data_base = static_cast<std::uint16_t>(r.in(0x8000, 0xC000));
    f.bss_base = static_cast<std::uint16_t>(r.in(0xC000, 0xD000));
    f.bss_len = static_cast<std::uint16_t>(r.in(0, 0x400));
    f.zero_base = static_cast<std::uint16_t>(r.in(0x02, 0x80));
    f.zero_len = static_cast<std::uint16_t>(r.in(0, 0x20));
    f.stack_size = r.chance(50) ? 0 : static_cast<std::uint16_t>(r.in(1, 0x100));
    const unsigned options = r.in(0, 3);
    for (unsigned i = 0; i < options; ++i) {
        bytes body(r.in(1, 40));
        for (auto& b : body)
            b = static_cast<std::uint8_t>(r.in(0x20, 0x7E));
        f.options.push_back(body);
    }
    f.text.resize(text_len);
    for (auto& b : f.text)
        b = r.byte();
    f.data.resize(data_len);
    for (auto& b : f.data)
        b = r.byte();
    f.undefs = {"chrout", "getin"};
    std::vector<testsupport::reloc_entry> tr;
    for (unsigned pos = r.in(0, 7); pos + 1 < text_len; pos += r.in(2, 40)) {
        const unsigned t = r.in(0, 9);
        if (t < 5)
            tr.push_back({pos, static_cast<std::uint8_t>(0x80 | r.in(2, 5))});
        else if (t < 7)
            tr.push_back({pos, 0x22, 0, 0});
        else if (t < 9)
            tr.push_back({pos, 0x43, r.byte(), 0});
        else
            tr.push_back({pos, 0x80, 0, static_cast<std::uint16_t>(r.in(0, 1))});
    }
    f.text_reloc = testsupport::reloc_table(tr);
    std::vector<testsupport::reloc_entry> dr;
    for (unsigned pos = 0; pos + 1 < data_len; pos += r.in(2, 64))
        dr.push_back({pos, 0x83});
    f.data_reloc = testsupport::reloc_table(dr);
    f.globals = {{"main", 2, f.text_base}, {"table", 3, f.data_base}, {"work", 4, f.bss_base}};
    return f;
}

void gen_objs(unsigned count, const std::string& dir) {
    rng r(0x0B1Eu);
    for (unsigned i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/o%04u.ulk", i);
        write_file(dir + name, object(r, r.in(8, 300), r.in(0, 120)).bytes());
    }
}

void gen_small(const std::string& path) {
    rng r(0x5A11u);
    write_file(path, object(r, 3000, 800).bytes());
}

void gen_large(const std::string& path) {
    rng r(0x1A26Eu);
    write_file(path, object(r, 60000, 60000).bytes());
}

std::uint64_t number(const char* text) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0') {
        std::fprintf(stderr, "gen: not a number: %s\n", text);
        std::exit(2);
    }
    return v;
}

int usage() {
    std::fputs("usage: gen corpus SIZE FILE | gen basic SIZE FILE | gen basics COUNT DIR | "
               "gen objs COUNT DIR | gen small FILE | gen large FILE\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const std::string what = argv[1];
    if (what == "corpus" && argc == 4)
        gen_corpus(number(argv[2]), argv[3]);
    else if (what == "basic" && argc == 4)
        gen_basic(number(argv[2]), argv[3]);
    else if (what == "basics" && argc == 4)
        gen_basics(static_cast<unsigned>(number(argv[2])), argv[3]);
    else if (what == "objs" && argc == 4)
        gen_objs(static_cast<unsigned>(number(argv[2])), argv[3]);
    else if (what == "small" && argc == 3)
        gen_small(argv[2]);
    else if (what == "large" && argc == 3)
        gen_large(argv[2]);
    else
        return usage();
    return 0;
}
