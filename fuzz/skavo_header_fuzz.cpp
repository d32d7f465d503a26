// Feeds any bytes to the inspector's header report. The first byte picks the option state and
// how the file size lookup answers; the rest is the file.
//   bit 0: -P    bits 1-2: rompar (3 counts as 0)    bit 3: the size cannot be looked up
//   bits 4-5: the offset (0, 2147483647, -2147483648, -1)    bit 6: a size beyond any file
#include "fuzz_target.hpp"
#include "objfmt/header.hpp"
#include "skavo/report.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

std::uint64_t file_size = 0;
bool size_fails = false;

skavo::size_answer fuzz_size(const char*) {
    if (size_fails)
        return {std::nullopt, "No such file or directory"};
    return {file_size, {}};
}

// The file's bytes in memory, all that fits in each read.
class memory_source final : public skavo::byte_source {
  public:
    explicit memory_source(std::span<const std::uint8_t> b) : rest_(b) {}
    ulk::read_result read(std::span<std::uint8_t> buf, std::size_t) override {
        const std::size_t n = std::min(buf.size(), rest_.size());
        std::copy_n(rest_.begin(), n, buf.begin());
        rest_ = rest_.subspan(n);
        return {n, 0};
    }

  private:
    std::span<const std::uint8_t> rest_;
};

std::FILE* sink() {
    static std::FILE* f = std::fopen("/dev/null", "wb");
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    skavo::settings s;
    s.brolpar = (flags & 0x01) != 0;
    const int rompar = (flags >> 1) & 0x03;
    s.rompar = rompar == 3 ? 0 : rompar;
    size_fails = (flags & 0x08) != 0;
    constexpr std::int32_t offsets[] = {0, INT32_MAX, INT32_MIN, -1};
    s.romoff = offsets[(flags >> 4) & 0x03];

    std::vector<std::uint8_t> file(data + 1, data + size);
    file_size = (flags & 0x40) != 0 ? UINT64_MAX : file.size();
    if (sink() == nullptr)
        std::abort();
    memory_source in(file);
    ulk::reporter rep("skavo: ", sink(), sink());
    const skavo::outcome o = skavo::report_file(in, "fuzz", s, fuzz_size, rep);

    // How the report ended must follow from the bytes alone.
    const bool ulk = file.size() >= objfmt::mode_prefix_size && objfmt::check_magic(file);
    const bool size32 = ulk && (file[7] & 0x20) != 0;
    const bool whole = file.size() >= objfmt::fixed_header_size;
    skavo::outcome want = skavo::outcome::reported;
    if (!ulk)
        want = skavo::outcome::not_ulk;
    else if (size32)
        want = skavo::outcome::size32;
    else if (!whole)
        want = skavo::outcome::truncated;
    else if (s.rompar != 0 && size_fails)
        want = skavo::outcome::no_size;
    if (o != want)
        std::abort();
    return 0;
}
