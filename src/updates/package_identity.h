#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace cpt::updates {

// The release an install may put in place: the one the feed announced, of this product and for
// this platform, and newer than the running one.
struct ExpectedRelease {
    std::string identifier;
    std::string version;  // as announced
    std::string platform;
    std::string running_version;
};

// What a package says about the release inside it.
struct PackageIdentity {
    std::string identifier;
    std::string version;
    // Platform keys the release runs on: one, or several for a universal macOS executable.
    std::vector<std::string> platforms;

    bool operator==(const PackageIdentity&) const = default;
};

// The identity of the release inside a verified package, read from memory before anything is
// unpacked. Where it is read follows the platform the package is expected for ("darwin-…": the
// .app bundle's Contents/Info.plist and the header of the executable it names; otherwise the
// bundle-identity.json beside the executable), not the machine doing the reading: the caller
// holds the expected release anyway, and what a package for another platform holds can be read
// and checked anywhere. A package without exactly one plain, reasonably sized copy of each file
// read is refused with a plain reason.
Result<PackageIdentity> read_package_identity(std::span<const unsigned char> package,
                                              std::string_view expected_platform);

// A package whose identity differs from the expected release in any way is refused with a
// plain reason.
Result<void> check_release_identity(const PackageIdentity& found, const ExpectedRelease& expected);

}  // namespace cpt::updates
