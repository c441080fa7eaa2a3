#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"
#include "updates/bundle_identity.h"

namespace cpt::updates {

inline constexpr std::string_view kManagedBySystemMessage =
    "updates are managed by the system's package manager";

// Whether this run may replace its own bundle, and if not, the one info line that says why.
struct SelfUpdateDecision {
    bool allowed = false;
    std::string reason;  // empty when allowed
};

// Decides from the identity file found in the executable's folder (none, unreadable, or read)
// and the executable's path. A bundle that the system's package manager owns (marked so, or
// under /usr) is the package manager's to update; a folder without an identity file naming
// this product is not known to be the application's bundle, and replacing it could destroy
// whatever else it holds.
SelfUpdateDecision decide_self_update(const Result<std::optional<BundleIdentity>>& found,
                                      const std::filesystem::path& executable,
                                      std::string_view product_identifier);

}  // namespace cpt::updates
