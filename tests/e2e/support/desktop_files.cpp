/*
 * Reads files whole for tests and pulls facts from them: a key's value from a desktop entry's
 * text, and an image's width and height from a PNG header.
 */
#include "e2e/support/desktop_files.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace cpt::e2e {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<std::string> entry_value(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        // The trailing '=' keeps a key from matching a longer key that starts with it, and the
        // first matching line wins.
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> png_size(const std::filesystem::path& file) {
    const std::string data = read_text(file);
    // After the 8-byte signature, the IHDR chunk's length and type take bytes 8 to 15, so width is
    // at 16 and height at 20, four big-endian bytes each; 24 bytes is the least that holds both.
    if (data.size() < 24 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
    auto big_endian = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(data[at + i]);
        return static_cast<int>(value);
    };
    return std::pair{big_endian(16), big_endian(20)};
}

}  // namespace cpt::e2e
