#include "downloads/download_filing.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "downloads/download_name.h"

namespace cpt::downloads {

namespace {

constexpr std::string_view kStagingFolderName = ".counselport-downloads";

// Numbered copies go this far; a folder with more copies of one name gets a failure, not a loop.
constexpr int kMaxCopies = 9999;

enum class MoveOutcome { Moved, NameTaken, Failed };

// A rename that fails instead of replacing the target. File systems without that flag get a
// hard link, which fails the same way, and the staged name is dropped after.
MoveOutcome move_without_replacing(const std::filesystem::path& from,
                                   const std::filesystem::path& to, int& error) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return MoveOutcome::Moved;
    error = errno;
    if (error == EINVAL || error == ENOSYS) {
        if (link(from.c_str(), to.c_str()) == 0) {
            unlink(from.c_str());
            return MoveOutcome::Moved;
        }
        error = errno;
    }
    return error == EEXIST ? MoveOutcome::NameTaken : MoveOutcome::Failed;
}

}  // namespace

std::filesystem::path download_folder_for(
    const std::filesystem::path& home, const std::optional<std::filesystem::path>& xdg_download) {
    if (xdg_download && xdg_download->is_absolute() && *xdg_download != home) return *xdg_download;
    return home / "Downloads";
}

std::filesystem::path staging_folder(const std::filesystem::path& download_folder) {
    return download_folder / kStagingFolderName;
}

Result<std::filesystem::path> file_download(const std::filesystem::path& staged,
                                            const std::filesystem::path& download_folder,
                                            std::string_view name) {
    for (int number = 0; number <= kMaxCopies; ++number) {
        const std::filesystem::path target = download_folder / numbered_name(name, number);
        int error = 0;
        switch (move_without_replacing(staged, target, error)) {
            case MoveOutcome::Moved:
                return target;
            case MoveOutcome::NameTaken:
                continue;
            case MoveOutcome::Failed:
                discard_download(staged);
                return fail("cannot save " + target.string() + ": " + std::strerror(error));
        }
    }
    discard_download(staged);
    return fail("cannot save " + std::string(name) + ": too many files of that name in " +
                download_folder.string());
}

void discard_download(const std::filesystem::path& staged) {
    std::error_code ignored;
    std::filesystem::remove(staged, ignored);
}

}  // namespace cpt::downloads
