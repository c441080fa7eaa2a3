#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace cpt::updates {

// A small JSON file in the bundle folder, beside the executable, saying whose bundle the folder
// is: written by `make install`, by the release tool into every package, and by the system
// package (which alone adds "installed_by": "package"). The updater replaces only a folder that
// holds one naming its own product, and installs only a package whose file names the release
// the feed announced.
inline constexpr std::string_view kBundleIdentityFileName = "bundle-identity.json";

// The file is a handful of short members; anything larger is not one.
inline constexpr std::size_t kBundleIdentityMaxBytes = 16 * 1024;

struct BundleIdentity {
    std::string identifier;  // product identifier, e.g. com.counselport.desktop
    std::string version;     // the release's semantic version
    std::string platform;    // platform key of the release feed, e.g. linux-x86_64
    bool installed_by_package = false;

    bool operator==(const BundleIdentity&) const = default;
};

// Reads the file's text. `identifier`, `version` and `platform` are required strings;
// `installed_by` is optional; other members are ignored.
Result<BundleIdentity> parse_bundle_identity(std::string_view text);

// The identity of the bundle folder `bundle`: that of its identity file, or for a macOS
// application bundle (`*.app`) the identifier and version of its Contents/Info.plist (the
// platform stays empty). None when the folder has no such file; a failure when it has one that
// cannot be read, is not a regular file, is too large or does not say whose the bundle is.
Result<std::optional<BundleIdentity>> read_bundle_identity(const std::filesystem::path& bundle);

}  // namespace cpt::updates
