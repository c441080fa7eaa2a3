#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace cpt::e2e {

// A file's whole content; empty when it cannot be read.
std::string read_text(const std::filesystem::path& path);

// The value of `key` in a desktop entry's text, if the entry has it.
std::optional<std::string> entry_value(const std::string& entry, const std::string& key);

// Width and height from a PNG file's header, if it is one.
std::optional<std::pair<int, int>> png_size(const std::filesystem::path& file);

}  // namespace cpt::e2e
