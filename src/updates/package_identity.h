#pragma once

#include <span>
#include <string>

#include "result.h"
#include "updates/bundle_identity.h"

namespace cpt::updates {

// The release an install may put in place: the one the feed announced, of this product and for
// this platform, and newer than the running one.
struct ExpectedRelease {
    std::string identifier;
    std::string version;  // as announced
    std::string platform;
    std::string running_version;
};

// The identity file inside a verified package, read from memory before anything is unpacked.
// A package without exactly one such regular file of reasonable size is refused.
Result<BundleIdentity> read_package_identity(std::span<const unsigned char> package);

// A package whose identity differs from the expected release in any way is refused with a
// plain reason.
Result<void> check_release_identity(const BundleIdentity& found, const ExpectedRelease& expected);

}  // namespace cpt::updates
