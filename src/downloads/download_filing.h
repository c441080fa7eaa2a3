#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "result.h"

namespace cpt::downloads {

// The desktop's download folder: the XDG user directory when the desktop names one, else
// ~/Downloads.
std::filesystem::path download_folder_for(const std::filesystem::path& home,
                                          const std::optional<std::filesystem::path>& xdg_download);

// Where running downloads are written: a hidden folder inside `download_folder`, so that a
// finished file moves to its name in one step on the same file system, and no half-written
// file ever carries a name the user would open. It stays, empty, between downloads: a browser
// writing into it does not create it again.
std::filesystem::path staging_folder(const std::filesystem::path& download_folder);

// Moves the finished download `staged` to `download_folder` under `name` (a safe_file_name), or
// under the first numbered name that is free: an existing file is never replaced, whoever made
// it. Gives the path the file now has. On failure `staged` is removed, so nothing is left
// behind.
Result<std::filesystem::path> file_download(const std::filesystem::path& staged,
                                            const std::filesystem::path& download_folder,
                                            std::string_view name);

// Removes what a failed or cancelled download left in the staging folder.
void discard_download(const std::filesystem::path& staged);

}  // namespace cpt::downloads
