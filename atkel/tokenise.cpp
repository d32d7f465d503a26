#include "atkel/tokenise.hpp"

#include "basic/keywords.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string_view>

namespace atkel {

namespace {

constexpr std::uint8_t token_data = 0x83;
constexpr std::uint8_t token_rem = 0x8F;
constexpr std::uint8_t token_print = 0x99;

// The largest program: its end marker at $FFFE and $FFFF, loaded at $0000.
constexpr std::size_t max_program = 0x10000;
// No keyword is longer than this, and no code for one byte longer than max_code_text; a line's
// text of more than that many times max_program bytes cannot shrink to fit in memory, so no
// more of it is kept.
constexpr std::size_t max_keyword = 7;
constexpr std::size_t max_text = std::max(max_keyword, max_code_text) * max_program;

// For each byte, the tokens whose keywords begin with it, in token order, ended by 0.
constexpr std::size_t max_alike = 12;
using candidates = std::array<std::uint8_t, max_alike>;

constexpr std::array<candidates, 128> by_first = [] {
    std::array<candidates, 128> t{};
    std::array<std::size_t, 128> count{};
    for (std::size_t i = 0; i < basic::keywords.size(); ++i) {
        const auto first = static_cast<std::uint8_t>(basic::keywords[i][0]);
        t[first][count[first]++] = static_cast<std::uint8_t>(basic::token_first + i);
    }
    return t;
}();
static_assert([] {
    for (const auto& word : basic::keywords)
        if (word.size() > max_keyword || static_cast<std::uint8_t>(word[0]) >= 0x80)
            return false;
    return true;
}());
static_assert(std::all_of(by_first.begin(), by_first.end(),
                          [](const candidates& c) { return c[max_alike - 1] == 0; }));

struct keyword_match {
    std::uint8_t token;
    std::size_t length;
};

// The first keyword in token order that begins the text, if any.
std::optional<keyword_match> keyword_at(std::span<const std::uint8_t> text) {
    const std::uint8_t first = text[0];
    if (first >= 0x80)
        return std::nullopt;
    for (const std::uint8_t token : by_first[first]) {
        if (token == 0)
            break;
        const std::string_view word = basic::keywords[token - basic::token_first];
        if (word.size() <= text.size() &&
            std::equal(word.begin(), word.end(), text.begin(),
                       [](char w, std::uint8_t t) { return static_cast<std::uint8_t>(w) == t; }))
            return keyword_match{token, word.size()};
    }
    return std::nullopt;
}

void put_u16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
}

bool is_digit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

unsigned digit(std::uint8_t b) {
    return static_cast<unsigned>(b - '0');
}

} // namespace

line_status tokenise_line(std::span<const std::uint8_t> text, std::vector<std::uint8_t>& out,
                          letters l, std::size_t limit) {
    bool quoted = false;
    bool data = false; // within a data statement: copied up to a ':' outside quotes
    bool rem = false;  // behind rem: copied to the end of the line
    std::size_t i = 0;
    while (i < text.size()) {
        const std::uint8_t b = text[i];
        if (b == '{') {
            const auto rest = text.subspan(i + 1);
            const auto close = std::find(rest.begin(), rest.end(), std::uint8_t{'}'});
            if (close == rest.end())
                return {problem_kind::unclosed_code, i, text.size() - i};
            const std::size_t length = static_cast<std::size_t>(close - rest.begin());
            const code_value v =
                read_code(std::string_view(reinterpret_cast<const char*>(rest.data()), length));
            if (v.what == code_value::kind::nul)
                return {problem_kind::nul_byte, i, length + 2};
            if (v.what != code_value::kind::bytes)
                return {problem_kind::unknown_code, i, length + 2};
            out.insert(out.end(), v.count, v.byte);
            if (out.size() > limit)
                return {problem_kind::too_big, i, length + 2};
            i += length + 2;
            continue;
        }
        if (rem) {
            // The stretch up to the next code, as it stands.
            const auto run = text.subspan(i);
            const auto end = std::find(run.begin(), run.end(), std::uint8_t{'{'});
            if (l == letters::plain)
                out.insert(out.end(), run.begin(), end);
            else
                std::transform(run.begin(), end, std::back_inserter(out),
                               [l](std::uint8_t c) { return character_byte(c, l); });
            i += static_cast<std::size_t>(end - run.begin());
            continue;
        }
        if (quoted) {
            quoted = b != '"';
        } else if (b == '"') {
            quoted = true;
        } else if (data) {
            data = b != ':';
        } else if (b == '?') {
            out.push_back(token_print);
            ++i;
            continue;
        } else if (const auto k = keyword_at(text.subspan(i))) {
            out.push_back(k->token);
            i += k->length;
            rem = k->token == token_rem;
            data = k->token == token_data;
            continue;
        }
        out.push_back(character_byte(b, l));
        ++i;
    }
    return {};
}

tokeniser::tokeniser(std::uint16_t load, problem_sink& problems, letters l)
    : load_(load), problems_(problems), letters_(l) {
    put_u16(out_, load);
}

void tokeniser::feed(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
        if (cr_) {
            cr_ = false;
            if (b == '\n') {
                end_line();
                continue;
            }
            step('\r'); // not at the end of its line: a byte of the line like any other
        }
        if (b == '\r')
            cr_ = true;
        else if (b == '\n')
            end_line();
        else
            step(b);
    }
}

void tokeniser::step(std::uint8_t b) {
    switch (state_) {
    case state::lead:
        if (b == ' ')
            return;
        if (b == '\t') {
            state_ = state::blanks;
        } else if (is_digit(b)) {
            number_ = digit(b);
            state_ = state::number;
        } else {
            fail(problem_kind::number_expected);
        }
        return;
    case state::blanks:
        // Only a blank line may go on with spaces and tabs; a number comes after spaces alone.
        if (b != ' ' && b != '\t')
            fail(problem_kind::number_expected);
        return;
    case state::number:
        if (is_digit(b)) {
            // Held just above the largest line number, however many digits follow.
            number_ = std::min(number_ * 10 + digit(b), 65536u);
            return;
        }
        if (number_ > 0xFFFF) {
            fail(problem_kind::number_out_of_range);
            return;
        }
        state_ = state::text;
        if (b != ' ') // the one space after the number is dropped
            text_byte(b);
        return;
    case state::text:
        text_byte(b);
        return;
    case state::skip:
        return;
    }
}

void tokeniser::text_byte(std::uint8_t b) {
    if (b == 0) {
        fail(problem_kind::nul_byte);
        return;
    }
    // A program that has grown too big is not built on; its lines are only checked.
    if (too_big_)
        return;
    if (text_.size() == max_text)
        text_cut_ = true;
    else
        text_.push_back(b);
}

void tokeniser::end_line() {
    switch (state_) {
    case state::lead:
    case state::blanks:
    case state::skip:
        break; // a blank line, or one already reported
    case state::number:
        if (number_ > 0xFFFF)
            fail(problem_kind::number_out_of_range);
        else
            store_line(); // a number alone stores an empty line
        break;
    case state::text:
        store_line();
        break;
    }
    state_ = state::lead;
    number_ = 0;
    text_.clear();
    text_cut_ = false;
    ++line_;
}

void tokeniser::store_line() {
    if (have_previous_ && number_ <= previous_)
        problems_.report({problem_kind::not_rising, line_, number_, previous_, {}});
    have_previous_ = true;
    previous_ = number_;
    if (too_big_)
        return;
    if (text_cut_) {
        too_big();
        return;
    }
    const std::size_t at = out_.size();
    put_u16(out_, 0); // the link, known once the text is stored
    put_u16(out_, number_);
    const line_status status = tokenise_line(text_, out_, letters_, max_program);
    if (status.kind == problem_kind::too_big) {
        too_big();
        return;
    }
    if (!status.ok()) {
        out_.resize(at);
        problem p{status.kind, line_, 0, 0, {}};
        if (status.kind == problem_kind::unknown_code)
            p.code.assign(text_.begin() + static_cast<std::ptrdiff_t>(status.at),
                          text_.begin() + static_cast<std::ptrdiff_t>(status.at + status.length));
        problems_.report(p);
        failed_ = true;
        return;
    }
    out_.push_back(0);
    if (!fits(out_.size() + 2)) {
        too_big();
        return;
    }
    // The next line, or the end marker, begins right behind this line.
    const std::size_t next = load_ + (out_.size() - 2);
    out_[at] = static_cast<std::uint8_t>(next & 0xFF);
    out_[at + 1] = static_cast<std::uint8_t>(next >> 8 & 0xFF);
}

void tokeniser::finish() {
    if (finished_)
        return;
    // A CR held back ends the file: it is dropped, and the last line taken without its LF.
    cr_ = false;
    end_line();
    finished_ = true;
    if (too_big_)
        return;
    put_u16(out_, 0);
    if (!fits(out_.size()))
        too_big();
}

// True when a program file of this size, end marker included, lies wholly at or below $FFFF.
bool tokeniser::fits(std::size_t file_size) const {
    return load_ + (file_size - 2) <= max_program;
}

void tokeniser::fail(problem_kind kind) {
    problems_.report({kind, line_, 0, 0, {}});
    failed_ = true;
    state_ = state::skip;
}

void tokeniser::too_big() {
    if (too_big_)
        return;
    too_big_ = true;
    failed_ = true;
    problems_.report({problem_kind::too_big, 0, 0, 0, {}});
    // Nothing more of the program is kept.
    out_.clear();
    out_.shrink_to_fit();
    text_.clear();
    text_.shrink_to_fit();
}

namespace {

class collect final : public problem_sink {
  public:
    explicit collect(std::vector<problem>& to) : to_(to) {}
    void report(const problem& p) override { to_.push_back(p); }

  private:
    std::vector<problem>& to_;
};

} // namespace

tokenised tokenise_text(std::span<const std::uint8_t> text, std::uint16_t load, letters l) {
    tokenised r;
    collect sink(r.problems);
    tokeniser t(load, sink, l);
    t.feed(text);
    t.finish();
    r.ok = t.ok();
    if (r.ok)
        r.program.assign(t.program().begin(), t.program().end());
    return r;
}

} // namespace atkel
