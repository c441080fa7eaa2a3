/*
 * Decides whether the running executable may replace its own bundle, and when it may not, gives
 * one line saying why.
 */
#include "updates/self_update_rule.h"

namespace cpt::updates {
namespace {

// The lexically normal form resolves ".." first, so /opt/../usr/bin/x counts as being under /usr.
// A relative path never counts.
bool lies_under_usr(const std::filesystem::path& executable) {
    const auto normal = executable.lexically_normal();
    auto part = normal.begin();
    return normal.is_absolute() && ++part != normal.end() && *part == "usr";
}

SelfUpdateDecision off(std::string reason) {
    return {false, std::move(reason)};
}

}  // namespace

SelfUpdateDecision decide_self_update(const Result<std::optional<BundleIdentity>>& found,
                                      const std::filesystem::path& executable,
                                      std::string_view product_identifier) {
    // This is tested before the lookup result, so an executable under /usr gets this message even
    // when the identity file could not be read.
    if (lies_under_usr(executable) || (found && *found && (*found)->installed_by_package))
        return off(std::string(kManagedBySystemMessage));
    const std::string folder = executable.parent_path().string();
    if (!found) return off("updates are off: " + found.error());
    if (!*found)
        return off("updates are off: " + folder + " has no " +
                   std::string(kBundleIdentityFileName) +
                   ", so it is not known to be the application's own folder");
    if ((*found)->identifier != product_identifier)
        return off("updates are off: " + folder + " holds the bundle of " + (*found)->identifier +
                   ", not of " + std::string(product_identifier));
    return {true, ""};
}

}  // namespace cpt::updates
