#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "result.h"
#include "updates/feed_log.h"
#include "updates/rfc3339.h"
#include "updates/semver.h"

namespace cpt::updates {

// Where one package lives and the signature it must match.
struct PlatformEntry {
    std::string url;
    std::string signature;

    bool operator==(const PlatformEntry&) const = default;
};

using PlatformEntries = std::map<std::string, PlatformEntry>;

// The release manifest the feed serves: either one package per platform key, or a single
// package for every platform.
struct ReleaseManifest {
    SemVer version;
    std::optional<std::string> notes;
    std::optional<DateTime> pub_date;
    std::variant<PlatformEntries, PlatformEntry> packages;
};

Result<ReleaseManifest> read_release_manifest(const nlohmann::json& json);

// A one-line rendering for the debug log.
std::string describe(const ReleaseManifest& manifest);

// Picks the package for this machine, trying `keys` in order (a single-package manifest serves
// every platform). A miss names every key tried.
Result<PlatformEntry> choose_platform_entry(const ReleaseManifest& manifest,
                                            const std::vector<std::string>& keys,
                                            const LogSink& log);

// Looks up exactly `key`, for callers that name the target themselves.
Result<PlatformEntry> choose_platform_entry_for(const ReleaseManifest& manifest,
                                                const std::string& key);

}  // namespace cpt::updates
