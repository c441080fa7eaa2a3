#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "result.h"

namespace cpt::updates {

// Where an archive entry lands below the extraction folder: the path without its first
// component (the package's top-level folder, whatever its name). Nothing when the entry is that
// folder itself; a failure when the path is absolute or climbs with "..".
Result<std::optional<std::filesystem::path>> package_entry_destination(std::string_view entry_path);

// Unpacks a gzip-compressed tar package into an existing, empty folder. A package with any entry
// that would reach outside the folder (by its path, a link or a symbolic link's target) is
// refused as a whole; nothing is ever written outside the folder, and on failure the caller
// removes the folder with whatever was unpacked so far.
Result<void> extract_package(std::span<const unsigned char> package,
                             const std::filesystem::path& destination);

}  // namespace cpt::updates
