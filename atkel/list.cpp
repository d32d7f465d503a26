#include "atkel/list.hpp"

#include "lekta/cmd.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace atkel {

namespace {

constexpr std::uint8_t token_data = 0x83;
constexpr std::uint8_t token_rem = 0x8F;

// What one element of a line is written as: its text in the first bytes and its length in the
// last. Every store copies all of it and moves on by the length.
constexpr std::size_t piece = 16;
using shown = std::array<std::uint8_t, piece>;
constexpr std::size_t len_at = piece - 1;

constexpr shown text_of(std::string_view s) {
    shown t{};
    for (std::size_t k = 0; k < s.size(); ++k)
        t[k] = static_cast<std::uint8_t>(s[k]);
    t[len_at] = static_cast<std::uint8_t>(s.size());
    return t;
}

constexpr char hex_digit(unsigned v) {
    return "0123456789abcdef"[v & 0xF];
}

// "{$xx}", the code every byte can be written as.
constexpr shown hex_code(std::uint8_t b) {
    const char text[] = {'{', '$', hex_digit(b >> 4u), hex_digit(b), '}'};
    return text_of(std::string_view(text, sizeof text));
}

// A character that has no plain form: its name between braces, else "{$xx}".
shown named_code(std::uint8_t b) {
    const std::string_view name = code_name(b);
    if (name.empty())
        return hex_code(b);
    shown t{};
    t[0] = '{';
    for (std::size_t k = 0; k < name.size(); ++k)
        t[k + 1] = static_cast<std::uint8_t>(name[k]);
    t[name.size() + 1] = '}';
    t[len_at] = static_cast<std::uint8_t>(name.size() + 2);
    return t;
}

// Each byte as a character: plain where it has a plain form, else as a code.
struct character_table {
    std::array<shown, 256> as_character;
    std::array<std::uint8_t, 256> plain; // the plain form, or 0
};

character_table make_characters(letters l) {
    character_table t{};
    for (unsigned b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        t.plain[b] = plain_character(byte, l);
        t.as_character[b] =
            t.plain[b] != 0
                ? text_of(std::string_view(reinterpret_cast<const char*>(&t.plain[b]), 1))
                : named_code(byte);
    }
    return t;
}

const character_table& characters(letters l) {
    static const character_table plain = make_characters(letters::plain);
    static const character_table shifted = make_characters(letters::shifted);
    return l == letters::plain ? plain : shifted;
}

const std::array<shown, 256>& hex_codes() {
    static const std::array<shown, 256> t = [] {
        std::array<shown, 256> h{};
        for (unsigned b = 0; b < 256; ++b)
            h[b] = hex_code(static_cast<std::uint8_t>(b));
        return h;
    }();
    return t;
}

constexpr std::string_view keyword(std::uint8_t token) {
    return lekta::cmd[token - lekta::token_first];
}

// What a token is to the tokeniser reading its keyword back.
struct token_facts {
    shown text;
    bool blocked = false;  // an earlier keyword is a prefix of its own: written as a code
    bool extended = false; // an earlier keyword begins with its own, so what follows matters
};

constexpr std::array<token_facts, 256> tokens = [] {
    std::array<token_facts, 256> t{};
    for (unsigned b = lekta::token_first; b <= lekta::token_last; ++b) {
        const std::string_view k = keyword(static_cast<std::uint8_t>(b));
        t[b].text = text_of(k);
        for (unsigned e = lekta::token_first; e < b; ++e) {
            const std::string_view w = keyword(static_cast<std::uint8_t>(e));
            t[b].blocked = t[b].blocked || k.starts_with(w);
            t[b].extended = t[b].extended || w.starts_with(k);
        }
    }
    return t;
}();

// How a character of the listing can begin a keyword: not at all, always (a keyword of that one
// character, or '?'), or depending on what follows it.
enum class start : std::uint8_t { never, always, maybe };

constexpr std::array<start, 256> starts = [] {
    std::array<start, 256> t{};
    t['?'] = start::always;
    for (const std::string_view w : lekta::cmd) {
        auto& s = t[static_cast<std::uint8_t>(w[0])];
        if (w.size() == 1)
            s = start::always;
        else if (s == start::never)
            s = start::maybe;
    }
    return t;
}();

// The text a stretch of a line would read as if written without codes, as far as it could
// still be part of a keyword: tokens as their keywords (none behind a rem or data), characters
// with a plain form as themselves, and nothing from the first character without one, or the
// first '"'. At most max_ahead characters.
constexpr std::size_t max_ahead = 8;
struct ahead_text {
    std::array<char, max_ahead> text{};
    std::size_t size = 0;
    [[nodiscard]] std::string_view view() const { return {text.data(), size}; }
};

ahead_text read_ahead(std::span<const std::uint8_t> rest, const character_table& chars) {
    ahead_text a;
    bool tokens_read = true;
    for (const std::uint8_t b : rest) {
        if (a.size == max_ahead)
            break;
        if (lekta::is_token(b) && tokens_read) {
            const std::string_view k = keyword(b);
            for (const char c : k) {
                if (a.size == max_ahead)
                    break;
                a.text[a.size++] = c;
            }
            tokens_read = b != token_rem && b != token_data;
            continue;
        }
        const std::uint8_t c = chars.plain[b];
        if (c == 0 || c == '"')
            break;
        a.text[a.size++] = static_cast<char>(c);
    }
    return a;
}

// True when a keyword of a token below limit reads as head followed by the start of ahead.
bool reads_keyword(std::string_view head, std::string_view ahead, std::uint8_t limit) {
    for (unsigned t = lekta::token_first; t < limit; ++t) {
        const std::string_view w = keyword(static_cast<std::uint8_t>(t));
        if (w.size() > head.size() && w.starts_with(head) &&
            ahead.starts_with(w.substr(head.size())))
            return true;
    }
    return false;
}

// For each first character, the tokens whose keywords begin with it.
struct first_list {
    std::array<std::uint8_t, 12> tokens{};
    std::size_t count = 0;
};
constexpr std::array<first_list, 128> by_first = [] {
    std::array<first_list, 128> t{};
    for (unsigned b = lekta::token_first; b <= lekta::token_last; ++b) {
        auto& f = t[static_cast<std::uint8_t>(keyword(static_cast<std::uint8_t>(b))[0])];
        f.tokens[f.count++] = static_cast<std::uint8_t>(b);
    }
    return t;
}();

// True when a keyword begins with the character c and goes on as ahead.
bool begins_keyword(std::uint8_t c, std::string_view ahead) {
    const first_list& f = by_first[c & 0x7F];
    for (std::size_t k = 0; k < f.count; ++k) {
        const std::string_view w = keyword(f.tokens[k]);
        if (ahead.starts_with(w.substr(1)))
            return true;
    }
    return false;
}

std::size_t store_number(std::uint8_t* out, unsigned value) {
    const std::size_t digits = value >= 10000  ? 5
                               : value >= 1000 ? 4
                               : value >= 100  ? 3
                               : value >= 10   ? 2
                                               : 1;
    out[digits] = ' ';
    for (std::size_t k = digits; k > 0; --k) {
        out[k - 1] = static_cast<std::uint8_t>('0' + value % 10);
        value /= 10;
    }
    return digits + 1;
}

} // namespace

lister::lister(ulk::byte_sink& out, letters l, std::size_t out_capacity)
    : out_(out), letters_(l), capacity_(std::max<std::size_t>(out_capacity, 1)),
      buf_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity_ + piece)) {}

void lister::room(std::size_t bytes) {
    if (fill_ + bytes > capacity_ + piece || fill_ >= capacity_)
        flush();
}

void lister::flush() {
    if (fill_ != 0 && error_ == 0)
        error_ = out_.write(std::span<const std::uint8_t>(buf_.get(), fill_));
    fill_ = 0;
}

bool lister::feed(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && state_ != state::end && error_ == 0) {
        const std::uint8_t b = bytes[i];
        switch (state_) {
        case state::load_lo:
            state_ = state::load_hi;
            ++i;
            break;
        case state::load_hi:
            state_ = state::link_lo;
            ++i;
            break;
        case state::link_lo:
            low_ = b;
            state_ = state::link_hi;
            ++i;
            break;
        case state::link_hi:
            state_ = (low_ == 0 && b == 0) ? state::end : state::number_lo;
            ++i;
            break;
        case state::number_lo:
            low_ = b;
            state_ = state::number_hi;
            ++i;
            break;
        case state::number_hi:
            room(8);
            fill_ += store_number(buf_.get() + fill_,
                                  static_cast<unsigned>(low_) | static_cast<unsigned>(b) << 8);
            state_ = state::text;
            ++i;
            break;
        case state::text: {
            const auto rest = bytes.subspan(i);
            const auto zero = std::find(rest.begin(), rest.end(), std::uint8_t{0});
            const auto length = static_cast<std::size_t>(zero - rest.begin());
            if (zero == rest.end()) {
                line_.insert(line_.end(), rest.begin(), rest.end());
                i = bytes.size();
                break;
            }
            if (line_.empty()) {
                list_line(rest.first(length));
            } else {
                line_.insert(line_.end(), rest.begin(), zero);
                list_line(line_);
                line_.clear();
            }
            i += length + 1;
            state_ = state::link_lo;
            break;
        }
        case state::end:
            break;
        }
    }
    return state_ != state::end && error_ == 0;
}

bool lister::finish() {
    if (!finished_) {
        finished_ = true;
        // A line cut within its text is listed as far as it goes.
        if (state_ == state::text && error_ == 0) {
            list_line(line_);
            line_.clear();
        }
        state_ = state::end;
        flush();
    }
    return error_ == 0;
}

// Writes one line's text and its newline, walked in the tokeniser's four states.
void lister::list_line(std::span<const std::uint8_t> text) {
    enum class where { outside, quoted, data, data_quoted, rem };
    const character_table& chars = characters(letters_);
    const std::array<shown, 256>& hex = hex_codes();
    where w = where::outside;
    bool force_code = false; // what follows a token would read on as a longer keyword
    const auto put = [&](const shown& s) {
        if (fill_ >= capacity_)
            flush();
        std::memcpy(buf_.get() + fill_, s.data(), piece);
        fill_ += s[len_at];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t b = text[i];
        switch (w) {
        case where::outside:
            if (lekta::is_token(b)) {
                const token_facts& t = tokens[b];
                if (force_code || t.blocked) {
                    // A token written as a code is stored as it is and changes no state.
                    put(hex[b]);
                    force_code = false;
                    break;
                }
                put(t.text);
                force_code =
                    t.extended &&
                    reads_keyword(keyword(b), read_ahead(text.subspan(i + 1), chars).view(), b);
                if (b == token_rem)
                    w = where::rem;
                else if (b == token_data)
                    w = where::data;
                break;
            }
            {
                const std::uint8_t c = chars.plain[b];
                if (c == 0) {
                    put(chars.as_character[b]);
                } else if (force_code) {
                    put(hex[b]);
                } else if (c == '"') {
                    put(chars.as_character[b]);
                    w = where::quoted;
                } else if (starts[c] == start::never ||
                           (starts[c] == start::maybe &&
                            !begins_keyword(c, read_ahead(text.subspan(i + 1), chars).view()))) {
                    put(chars.as_character[b]);
                } else {
                    put(hex[b]);
                }
                force_code = false;
            }
            break;
        case where::quoted:
            put(chars.as_character[b]);
            if (b == '"')
                w = where::outside;
            break;
        case where::data:
            put(chars.as_character[b]);
            if (b == '"')
                w = where::data_quoted;
            else if (b == ':')
                w = where::outside;
            break;
        case where::data_quoted:
            put(chars.as_character[b]);
            if (b == '"')
                w = where::data;
            break;
        case where::rem:
            put(chars.as_character[b]);
            break;
        }
    }
    if (fill_ >= capacity_)
        flush();
    buf_[fill_++] = '\n';
}

std::vector<std::uint8_t> list_program(std::span<const std::uint8_t> program, letters l) {
    std::vector<std::uint8_t> text;
    ulk::vector_sink sink(text);
    lister li(sink, l);
    (void)li.feed(program);
    (void)li.finish();
    return text;
}

} // namespace atkel
