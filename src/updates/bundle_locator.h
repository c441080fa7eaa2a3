#pragma once

#include <filesystem>

#include "result.h"

namespace cpt::updates {

// The application bundle an update replaces: two levels above the executable's folder when that
// folder lies inside "Contents/MacOS" (the .app folder), otherwise the executable's folder.
Result<std::filesystem::path> bundle_path_for_executable(const std::filesystem::path& executable);

// The path of the running executable, as the system reports it.
Result<std::filesystem::path> running_executable_path();

// The bundle of the running executable.
Result<std::filesystem::path> locate_running_bundle();

}  // namespace cpt::updates
