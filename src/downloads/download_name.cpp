#include "downloads/download_name.h"

#include <array>

namespace cpt::downloads {

namespace {

constexpr std::size_t kMaxFileNameBytes = 255;
// Room for " (NNNN)" when a copy has to be numbered.
constexpr std::size_t kNumberRoom = 8;
constexpr std::string_view kFallbackName = "download";

// Extensions that name one format together, so that a copy stays openable by its type.
constexpr std::array<std::string_view, 4> kCompoundExtensions = {".tar.gz", ".tar.bz2", ".tar.xz",
                                                                 ".tar.zst"};

bool is_continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string cut_to_bytes(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && is_continuation_byte(text[end])) --end;
    text.resize(end);
    return text;
}

std::size_t extension_start(std::string_view name) {
    for (std::string_view compound : kCompoundExtensions) {
        if (name.size() > compound.size() && name.ends_with(compound))
            return name.size() - compound.size();
    }
    const std::size_t dot = name.rfind('.');
    // A name that is all extension (".profile") has none to keep apart.
    if (dot == std::string_view::npos || dot == 0) return name.size();
    return dot;
}

}  // namespace

std::string safe_file_name(std::string_view suggested) {
    // Only the last path component, whichever separator the sender used.
    const std::size_t separator = suggested.find_last_of("/\\");
    if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);
    std::string name;
    for (char c : suggested) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) continue;
        name.push_back(c);
    }
    const std::size_t first = name.find_first_not_of(". ");
    if (first == std::string::npos) return std::string(kFallbackName);
    name.erase(0, first);
    name.erase(name.find_last_not_of(". ") + 1);

    const std::size_t limit = kMaxFileNameBytes - kNumberRoom;
    if (name.size() > limit) {
        // Keep the extension, which says how to open the file; shorten the stem.
        const std::size_t start = extension_start(name);
        std::string extension = name.substr(start);
        if (extension.size() > limit / 2) extension.clear();
        name = cut_to_bytes(name.substr(0, start), limit - extension.size()) + extension;
    }
    return name;
}

std::string numbered_name(std::string_view name, int number) {
    if (number == 0) return std::string(name);
    const std::size_t start = extension_start(name);
    return std::string(name.substr(0, start)) + " (" + std::to_string(number) + ")" +
           std::string(name.substr(start));
}

}  // namespace cpt::downloads
