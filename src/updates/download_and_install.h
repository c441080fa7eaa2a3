#pragma once

#include <filesystem>
#include <string_view>

#include "result.h"
#include "updates/download.h"
#include "updates/install.h"
#include "updates/package_identity.h"

namespace cpt::updates {

// An update in one go: the package is downloaded, checked against its signature with the
// configured public key (base64 of the minisign public key file), then against the release it
// must be (its identity, read before anything is unpacked), and put in place of the
// bundle. The caller restarts on success.
Result<void> download_and_install(const PackageSource& source, std::string_view public_key,
                                  const ExpectedRelease& expected,
                                  const std::filesystem::path& bundle_path,
                                  const DownloadProgress& progress,
                                  const DownloadSettings& download_settings = {},
                                  const InstallSettings& install_settings = {});

}  // namespace cpt::updates
