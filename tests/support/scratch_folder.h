/*
 * Test file helpers: a temporary folder made by mkdtemp and removed recursively on destruction,
 * plus reading and writing whole files in binary mode to and from strings.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace cpt::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class ScratchFolder {
  public:
    ScratchFolder() {
        // mkdtemp rewrites the trailing XXXXXX in place, so it needs this writable copy of the
        // pattern.
        std::string pattern = (std::filesystem::temp_directory_path() / "cpt-startup-XXXXXX");
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        // The error_code overload keeps the destructor from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace cpt::testing
