#include "updates/install.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "updates/archive.h"
#include "updates/install_process.h"
#include "updates/install_steps.h"

namespace cpt::updates {
namespace fs = std::filesystem;
namespace {

// An install works in two folders beside the bundle: ".<bundle name>.update-new-XXXXXX" receives
// the unpacked package, ".<bundle name>.update-pkg-XXXXXX" the package file that an
// administrator's move unpacks anew. Beside the bundle they share its file system, so the new
// bundle and the running one trade places in one step, and a start after a crash finds them by
// name alone (recover_interrupted_install) without any record to write first. Each folder is
// locked while its install runs, so that a start during an install leaves it alone. When the
// bundle's folder may not be written to, only the administrator's move can replace the bundle;
// the folders then go to the system's temporary folder, and the administrator works in
// ".<bundle name>.update-admin-XXXXXX" beside the bundle (see admin_move.h).

constexpr char kAdminStagePrefix[] = "admin-";
constexpr char kAdminMoveFailed[] = "Failed to move the new app into place";
constexpr char kSystemTempPrefix[] = "counselport-update-";

bool is_permission_error(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

bool is_exchange_unsupported(const std::error_code& error) {
    return error == std::errc::invalid_argument || error == std::errc::function_not_supported ||
           error == std::errc::operation_not_supported;
}

// Swapping two entries of one folder needs no right on the bundle itself, but clearing the old
// copy afterwards does; a bundle the user may not write is the administrator's to replace.
bool user_may_write(const fs::path& bundle) {
    if (access(bundle.c_str(), W_OK) == 0) return true;
    return !is_permission_error(std::error_code(errno, std::generic_category()));
}

std::string io_message(std::string_view what, const fs::path& path, const std::error_code& error) {
    return std::string(what) + " " + path.string() + ": " + error.message();
}

fs::path normalized_bundle_path(const fs::path& bundle_path) {
    std::error_code error;
    fs::path bundle = fs::absolute(bundle_path, error).lexically_normal();
    if (error) bundle = bundle_path.lexically_normal();
    return bundle.has_filename() ? bundle : bundle.parent_path();
}

std::string work_folder_prefix(const fs::path& bundle) {
    return "." + bundle.filename().string() + ".update-";
}

// A folder of one install, locked while the install runs and removed when it ends.
class WorkFolder {
  public:
    static std::optional<WorkFolder> create(const fs::path& parent, const std::string& prefix,
                                            std::error_code& error) {
        std::string name_template = (parent / (prefix + "XXXXXX")).string();
        if (mkdtemp(name_template.data()) == nullptr) {
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
        WorkFolder folder(name_template);
        if (!folder.lock()) {
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
        return folder;
    }

    // A folder left by an earlier install; nothing when its install is still running.
    static std::optional<WorkFolder> adopt_unless_busy(const fs::path& path) {
        WorkFolder folder(path);
        if (!folder.lock()) {
            folder.keep();
            return std::nullopt;
        }
        return folder;
    }

    WorkFolder(WorkFolder&& other) noexcept
        : path_(std::move(other.path_)),
          lock_(std::exchange(other.lock_, -1)),
          keep_(std::exchange(other.keep_, true)) {}
    WorkFolder& operator=(WorkFolder&&) = delete;
    ~WorkFolder() {
        if (!keep_) {
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
        if (lock_ >= 0) close(lock_);
    }

    const fs::path& path() const { return path_; }
    void keep() { keep_ = true; }

  private:
    explicit WorkFolder(fs::path path) : path_(std::move(path)) {}

    bool lock() {
        lock_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return lock_ >= 0 && flock(lock_, LOCK_EX | LOCK_NB) == 0;
    }

    fs::path path_;
    int lock_ = -1;
    bool keep_ = false;
};

struct WorkFolders {
    WorkFolder extraction;
    WorkFolder package_copy;
    bool beside_bundle;
};

Result<WorkFolders> create_work_folders_in(const fs::path& parent, const std::string& prefix,
                                           bool beside_bundle, std::error_code& error) {
    auto extraction = WorkFolder::create(parent, prefix + "new-", error);
    if (!extraction) return fail(io_message("Could not create a work folder in", parent, error));
    auto package_copy = WorkFolder::create(parent, prefix + "pkg-", error);
    if (!package_copy) return fail(io_message("Could not create a work folder in", parent, error));
    return WorkFolders{std::move(*extraction), std::move(*package_copy), beside_bundle};
}

Result<WorkFolders> create_work_folders(const fs::path& bundle) {
    std::error_code error;
    auto beside =
        create_work_folders_in(bundle.parent_path(), work_folder_prefix(bundle), true, error);
    if (beside || !is_permission_error(error)) return beside;
    const fs::path temp = fs::temp_directory_path(error);
    if (error) return fail("Could not find the temporary folder: " + error.message());
    return create_work_folders_in(temp, kSystemTempPrefix, false, error);
}

// Replacing by two renames would leave no executable at the bundle's path between them, and a
// start after a crash there could not even run to repair it.
std::string cannot_swap_message(const fs::path& bundle) {
    return "The update was not installed: the file system of " + bundle.parent_path().string() +
           " cannot swap two folders in one step; install the new release by hand";
}

// The unpacked folder becomes the bundle itself, so it takes the bundle's access rights rather
// than the private ones of a fresh temporary folder.
void give_bundle_permissions(const fs::path& extracted, const fs::path& bundle) {
    std::error_code error;
    const auto status = fs::status(bundle, error);
    const auto permissions = error ? fs::perms(0755) : status.permissions();
    fs::permissions(extracted, permissions, error);
}

// The administrator unpacks the verified package anew in a folder of its own: the copy the user
// unpacked could be changed by any process of the user until the move.
Result<void> replace_as_administrator(const InstallSettings& settings,
                                      std::span<const unsigned char> package,
                                      const fs::path& bundle, const WorkFolder& package_copy) {
    settings.log(logging::Level::Debug, kUpdaterLogTarget,
                 "app installation needs admin privileges");
    const fs::path package_file = package_copy.path() / "package.tar.gz";
    {
        std::ofstream out(package_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(package.data()),
                  static_cast<std::streamsize>(package.size()));
        if (!out.flush()) return fail(kAdminMoveFailed);
    }
    const auto outcome = settings.admin_move
                             ? settings.admin_move({bundle, package_file, sha256_hex(package)})
                             : AdminMoveOutcome::not_moved;
    switch (outcome) {
        case AdminMoveOutcome::moved:
            return success();
        case AdminMoveOutcome::cannot_swap:
            return fail(cannot_swap_message(bundle));
        case AdminMoveOutcome::not_moved:
            break;
    }
    return fail(kAdminMoveFailed);
}
}  // namespace

Result<void> install_package(std::span<const unsigned char> package, const fs::path& bundle_path,
                             const InstallSettings& settings) {
    const fs::path bundle = normalized_bundle_path(bundle_path);
    CPT_TRY(auto folders, create_work_folders(bundle));
    install_step_reached(kStepWorkFoldersCreated);

    const fs::path& extracted = folders.extraction.path();
    CPT_TRY_VOID(extract_package(package, extracted));
    give_bundle_permissions(extracted, bundle);
    install_step_reached(kStepExtracted);

    std::error_code error = std::make_error_code(std::errc::permission_denied);
    if (folders.beside_bundle && user_may_write(bundle))
        error = settings.exchange(extracted, bundle);
    if (!error) {
        install_step_reached(kStepBundlesExchanged);
        // The old bundle now sits in the extraction folder. Should it resist removal, the
        // folder is cleared again when the install ends and at the next start.
        std::error_code ignored;
        fs::remove_all(extracted, ignored);
        install_step_reached(kStepOldBundleRemoved);
    } else if (is_permission_error(error)) {
        // The user's unpacked copy only showed that the package unpacks safely; it is cleared
        // when the install ends, whatever rights it took from the bundle.
        std::error_code ignored;
        fs::permissions(extracted, fs::perms::owner_all, fs::perm_options::add, ignored);
        CPT_TRY_VOID(replace_as_administrator(settings, package, bundle, folders.package_copy));
    } else if (is_exchange_unsupported(error)) {
        return fail(cannot_swap_message(bundle));
    } else {
        return fail(
            io_message("Could not swap the new app with the running app at", bundle, error));
    }
    // Lets the system notice the new bundle; whether it did changes nothing for the install.
    run_program_and_wait({"touch", bundle.string()});
    return success();
}

Result<void> recover_interrupted_install(const fs::path& bundle_path) {
    const fs::path bundle = normalized_bundle_path(bundle_path);
    const std::string prefix = work_folder_prefix(bundle);
    std::vector<WorkFolder> leftovers;
    std::error_code error;
    for (auto it = fs::directory_iterator(bundle.parent_path(), error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The administrator's move leaves folders that only it may clear, and does so itself.
        if (!name.starts_with(prefix) || name.starts_with(prefix + kAdminStagePrefix)) continue;
        std::error_code kind_error;
        if (it->is_symlink(kind_error) || !it->is_directory(kind_error)) continue;
        auto folder = WorkFolder::adopt_unless_busy(it->path());
        // A running install owns its folders, and the bundle may be legitimately away.
        if (!folder) {
            for (auto& kept : leftovers) kept.keep();
            return success();
        }
        leftovers.push_back(std::move(*folder));
    }

    // Without a bundle there is nothing the leftovers could be spared for; keep them.
    if (!fs::exists(fs::symlink_status(bundle, error))) {
        for (auto& kept : leftovers) kept.keep();
    }
    return success();
}

}  // namespace cpt::updates
