#include "driver.hpp"

#include "output.hpp"
#include "relocate.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

namespace tolven {

namespace {

// The bytes that tell whether a file is worth reading whole: the magic, a BASIC program's
// first four bytes and the mode word.
constexpr std::size_t head_size = objfmt::mode_prefix_size;

// The file size as the file system reports it before the file is opened; 0 when it reports
// none, as for a file that does not exist.
std::uintmax_t reported_size(const char* name) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(name, ec);
    return ec ? 0 : size;
}

// What one read gave: the bytes that arrived, or the error number of a failed read. The end
// of the file is no error.
struct read_result {
    std::size_t got = 0;
    int error = 0;
};

read_result read_bytes(std::FILE* in, std::uint8_t* to, std::size_t n) {
    if (n == 0)
        return {};
    errno = 0;
    const std::size_t got = std::fread(to, 1, n, in);
    if (got < n && std::ferror(in) != 0)
        return {got, errno != 0 ? errno : EIO};
    return {got, 0};
}

// The input file, open from the look at its first bytes until it is read whole.
class input_file {
  public:
    explicit input_file(std::FILE* f) : f_(f) {
        // Unbuffered: each read goes straight into its buffer, the rest of the file in one call.
        if (f_)
            std::setvbuf(f_, nullptr, _IONBF, 0);
    }
    ~input_file() { close(); }
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    std::FILE* get() const { return f_; }
    void close() {
        if (f_)
            std::fclose(f_);
        f_ = nullptr;
    }

  private:
    std::FILE* f_;
};

void progress(const char* name, const settings& s, ulk::reporter& rep) {
    rep.print("tolven: read file %s -> %s\n", name, s.out_name);
}

file_outcome read_failed(const char* name, int error, ulk::reporter& rep) {
    rep.fail("read '%s': %s\n", name, std::strerror(error));
    return file_outcome::failed;
}

// The lines for a file that the verdict turns away.
void refuse(const char* name, const relocation& r, ulk::reporter& rep) {
    switch (r.what) {
    case verdict::not_ulk:
        rep.fail("%s: not an ulk file!\n", name);
        if (const char* hint = objfmt::hint_text(r.hint))
            rep.print("%s: %s\n", name, hint);
        break;
    case verdict::size32:
        rep.fail("%s: 32 bit size not supported\n", name);
        break;
    case verdict::pagewise:
        rep.fail("%s: pagewise relocation not supported\n", name);
        break;
    case verdict::truncated:
        rep.fail("%s: truncated file\n", name);
        break;
    case verdict::relocated:
        break;
    }
}

} // namespace

file_outcome process_file(const char* name, const settings& s, ulk::reporter& rep) {
    const std::uintmax_t size = reported_size(name);
    input_file in(std::fopen(name, "rb"));
    if (!in.get()) {
        // A file that cannot be opened is only reported; a read that fails fails the run.
        const int error = errno;
        progress(name, s, rep);
        rep.fail("read '%s': %s\n", name, std::strerror(error));
        return file_outcome::done;
    }

    // A file that its first bytes refuse is not read further and gets no buffer, however
    // large it is.
    std::array<std::uint8_t, head_size> head{};
    const auto want = static_cast<std::size_t>(std::min<std::uintmax_t>(size, head_size));
    const read_result first = read_bytes(in.get(), head.data(), want);
    if (first.error != 0) {
        progress(name, s, rep);
        return read_failed(name, first.error, rep);
    }
    const relocation looked = check_head({head.data(), first.got}, want);
    if (looked.what != verdict::relocated) {
        progress(name, s, rep);
        refuse(name, looked, rep);
        return file_outcome::done;
    }

    std::unique_ptr<std::uint8_t[]> image;
    if (size <= SIZE_MAX)
        image.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    if (!image) {
        rep.note("Oops, no more memory!\n");
        return file_outcome::out_of_memory;
    }
    progress(name, s, rep);
    const auto in_size = static_cast<std::size_t>(size);
    std::copy_n(head.begin(), first.got, image.get());
    const read_result rest = read_bytes(in.get(), image.get() + first.got, in_size - first.got);
    // Closed before the output is opened, which may be this very file.
    in.close();
    if (rest.error != 0)
        return read_failed(name, rest.error, rep);

    file_record file;
    file.in_name = name;
    file.in_size = in_size;
    file.image = {image.get(), first.got + rest.got};
    const relocation r = relocate(file, s.bases, s.extract);
    if (r.text_past_end)
        rep.fail("%s: Warning: relocation table entries past segment end!\n", name);
    if (r.data_past_end)
        rep.fail("%s: Warning: relocation table entries past segment end!\n", name);
    if (r.what != verdict::relocated) {
        refuse(name, r, rep);
        return file_outcome::done;
    }
    if (write_output(s.out_name, r.out) == write_status::write_failed)
        return file_outcome::failed;
    return file_outcome::done;
}

} // namespace tolven
