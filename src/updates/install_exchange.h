#pragma once

#include <filesystem>
#include <system_error>

namespace cpt::updates {

// Swaps what two paths name in one step of the file system: at no moment is either path
// missing, so a crash leaves one complete bundle at the bundle's path, old or new. Both paths
// must lie on one file system. A file system that cannot swap answers invalid_argument or
// function_not_supported.
std::error_code exchange_paths(const std::filesystem::path& first,
                               const std::filesystem::path& second);

}  // namespace cpt::updates
