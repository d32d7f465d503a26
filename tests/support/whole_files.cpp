// Whole files for the tests: read, written and listed the same way on every system.
#include "cli.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

bytes read_file(const fs::path& p) {
    std::FILE* f = open_file(p, "rb");
    if (!f)
        throw std::runtime_error("cannot read " + p.string() + ": " + std::strerror(errno));
    bytes data;
    std::uint8_t buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        throw std::runtime_error("cannot read " + p.string() + ": " + std::strerror(errno));
    return data;
}

void write_file(const fs::path& p, const bytes& data) {
    std::FILE* f = open_file(p, "wb");
    if (!f)
        throw std::runtime_error("cannot write " + p.string() + ": " + std::strerror(errno));
    const bool whole = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if ((std::fclose(f) != 0) || !whole)
        throw std::runtime_error("cannot write " + p.string() + ": " + std::strerror(errno));
}

std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bytes noise(std::size_t n, std::uint32_t seed) {
    bytes b(n);
    std::uint32_t x = seed;
    for (auto& v : b) {
        x = x * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>(x >> 23);
    }
    return b;
}

} // namespace testsupport
