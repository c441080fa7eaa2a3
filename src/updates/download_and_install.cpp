#include "updates/download_and_install.h"

namespace cpt::updates {

Result<void> download_and_install(const PackageSource& source, std::string_view public_key,
                                  const ExpectedRelease& expected,
                                  const std::filesystem::path& bundle_path,
                                  const DownloadProgress& progress,
                                  const DownloadSettings& download_settings,
                                  const InstallSettings& install_settings) {
    CPT_TRY(const auto package, download_package(source, public_key, progress, download_settings));
    // A validly signed package may still be an older release, another platform's or another
    // product's: the signature says who made it, not that it is the release announced.
    CPT_TRY(auto identity, read_package_identity(package, expected.platform));
    CPT_TRY_VOID(check_release_identity(identity, expected));
    return install_package(package, bundle_path, install_settings);
}

}  // namespace cpt::updates
