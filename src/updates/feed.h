#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "updates/feed_log.h"
#include "updates/http_client.h"
#include "updates/rfc3339.h"
#include "updates/semver.h"
#include "updates/target.h"
#include "updates/updater_config.h"

namespace cpt::updates {

// What every request of one update (feed and package download) carries. The shell sets none of
// them; they exist for callers that ask for them.
struct RequestSettings {
    std::vector<HttpHeader> headers;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;
    // Always in force, also for the package: connect and stall limits, and the shell's stop.
    TransferLimits limits;
};

// A release manifest is a few kilobytes; a feed that sends more is refused as it arrives.
inline constexpr std::size_t kFeedBodyLimit = 1024 * 1024;

// Everything one check needs, built fresh for that check and dropped after it.
struct Updater {
    std::vector<std::string> endpoints;
    std::string pubkey;
    SemVer running_version;
    Target target;
    std::filesystem::path bundle_path;  // the application bundle an install replaces
    RequestSettings request;
    std::optional<std::string> target_override;  // one exact platform key instead of the defaults
};

// A newer release that applies to this machine.
struct UpdateRecord {
    std::string running_version;
    std::string version;  // as the version parser renders it, without any leading "v"
    std::optional<std::string> notes;
    std::optional<DateTime> pub_date;
    std::string target;  // operating-system name
    std::string download_url;
    std::string signature;
    nlohmann::json raw_manifest;
    RequestSettings request;
    std::filesystem::path bundle_path;
};

// Finds the application bundle from the running executable; its failure text is the check's.
using BundleLocator = std::function<Result<std::filesystem::path>()>;

inline constexpr std::string_view kNoEndpointsMessage = "Updater does not have any endpoints set.";
inline constexpr std::string_view kNoValidReleaseMessage =
    "Could not fetch a valid release JSON from the remote";

Result<Updater> build_updater(const UpdaterConfig& config, std::string_view running_version,
                              Target target, const BundleLocator& locate_bundle,
                              RequestSettings request = {});

// Fills the placeholders of an endpoint, raw or percent-encoded: {{current_version}},
// {{target}}, {{arch}} and {{bundle_type}}.
std::string render_endpoint(std::string_view endpoint, const SemVer& running_version,
                            const Target& target);

// Asks the endpoints in order for the release manifest and decides whether it announces a newer
// version for this machine. No update is an empty optional.
Result<std::optional<UpdateRecord>> check_feed(const Updater& updater, const LogSink& log);

}  // namespace cpt::updates
