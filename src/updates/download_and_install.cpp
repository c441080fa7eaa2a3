#include "updates/download_and_install.h"

namespace cpt::updates {

Result<void> download_and_install(const PackageSource& source, std::string_view public_key,
                                  const std::filesystem::path& bundle_path,
                                  const DownloadProgress& progress,
                                  const DownloadSettings& download_settings,
                                  const InstallSettings& install_settings) {
    const auto package = download_package(source, public_key, progress, download_settings);
    if (!package) return fail(package.error());
    return install_package(*package, bundle_path, install_settings);
}

}  // namespace cpt::updates
