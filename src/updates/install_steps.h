#pragma once

#include <string_view>

namespace cpt::updates {

// The points of an install at which a crash must still leave a complete application, old or
// new, at the next start. Tests stop the install at each of them.
inline constexpr std::string_view kStepWorkFoldersCreated = "work-folders-created";
inline constexpr std::string_view kStepExtracted = "extracted";
inline constexpr std::string_view kStepBundlesExchanged = "bundles-exchanged";
inline constexpr std::string_view kStepOldBundleRemoved = "old-bundle-removed";

// Called as the install passes each step. Each executable links one definition, chosen in
// src/updates/link_choice/: shipped builds do nothing, test builds may pause there.
void install_step_reached(std::string_view step);

}  // namespace cpt::updates
