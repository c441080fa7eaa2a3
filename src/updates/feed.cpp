/*
 * Asks the configured update endpoints for a release manifest and decides whether it announces a
 * newer release for this machine. `build_updater` checks the running version and the endpoint list
 * before it locates the bundle, and `check_feed` then calls `fetch_manifest`. That function
 * renders each endpoint with `render_endpoint` and fetches it through `http_get` under the feed's
 * body cap. The first endpoint that yields a readable manifest, or answers 204, ends the search; a
 * later endpoint is asked only after an earlier one failed in transfer, status or manifest shape.
 */
#include "updates/feed.h"

#include <array>
#include <utility>
#include <variant>

#include "text/ascii_text.h"
#include "updates/bounded_json.h"
#include "updates/manifest.h"
#include "web/percent_encoding.h"
#include "web/url.h"

namespace cpt::updates {
namespace {

using logging::Level;

// The version goes into a URL verbatim except for what would break it or change its meaning:
// controls, non-ASCII bytes, and "+" (a space in a query).
std::string encode_version(const std::string& version) {
    // For example, "1.2.0+build.5" becomes "1.2.0%2Bbuild.5": the plus is encoded by hand because
    // the C0-control encode set leaves it as it is.
    std::string out;
    for (const char c : version) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '+') {
            out += "%2B";
        } else {
            web::append_percent_encoded(out, byte, web::EncodeSet::c0_control);
        }
    }
    return out;
}

// Builds the message that is logged and remembered for an endpoint whose transfer ended without a
// whole response. Without a refusal it shows libcurl's reason, or the https-only or stop message.
std::string feed_failure_message(const std::string& url, const TransferFailure& failure) {
    if (!failure.refusal) return "error sending request for url (" + url + "): " + failure.reason;
    switch (*failure.refusal) {
        case BodyRefusal::beyond_announced_length:
            return "the response from " + url + " is longer than the " +
                   std::to_string(failure.announced_length.value_or(0)) +
                   " bytes its server announced";
        case BodyRefusal::out_of_memory:
            return "the response from " + url + " does not fit in memory";
        // A body found beyond the cap takes the shared message after the switch, which reports
        // `kFeedBodyLimit`, the same cap passed to `http_get` below.
        case BodyRefusal::beyond_cap:
            break;
    }
    return "the response from " + url + " is larger than " + std::to_string(kFeedBodyLimit) +
           " bytes";
}

struct FetchedManifest {
    nlohmann::json raw;
    ReleaseManifest manifest;
};

// The outcome of asking every endpoint: a manifest, an early end (204), or a failure.
struct FeedOutcome {
    std::optional<FetchedManifest> fetched;
    bool no_content = false;
};

// Only the last transfer or manifest failure is remembered, so it replaces any earlier one. A
// non-2xx status remembers nothing, and if every endpoint answers that way the result is
// `kNoValidReleaseMessage`.
Result<FeedOutcome> fetch_manifest(const Updater& updater, const LogSink& log) {
    const std::string user_agent = updater_user_agent(updater.running_version.to_string());
    std::optional<std::string> remembered_error;

    for (const auto& endpoint : updater.endpoints) {
        // An endpoint that renders to an unparsable URL ends the whole check at once, without
        // trying the endpoints after it.
        CPT_TRY(auto url,
                web::parse_url(render_endpoint(endpoint, updater.running_version, updater.target)));
        log(Level::Debug, kUpdaterLogTarget, "checking for updates " + url.href());
        if (updater.request.proxy) {
            log(Level::Debug, kUpdaterLogTarget, "using proxy " + *updater.request.proxy);
        }

        // A request that cannot be sent at all (not https, a refused header) also fails the whole
        // check here; only a `TransferFailure` moves on to the next endpoint.
        CPT_TRY(auto outcome, http_get({url.href(),
                                        updater.request.headers,
                                        "application/json",
                                        user_agent,
                                        updater.request.timeout,
                                        updater.request.proxy,
                                        kFeedBodyLimit,
                                        updater.request.limits,
                                        {}}));
        if (const auto* failure = std::get_if<TransferFailure>(&outcome)) {
            const std::string message = feed_failure_message(url.href(), *failure);
            log(Level::Error, kUpdaterLogTarget, "failed to check for updates: " + message);
            remembered_error = message;
            continue;
        }
        const auto* response = &std::get<HttpResponse>(outcome);
        if (response->status < 200 || response->status > 299) {
            log(Level::Error, kUpdaterLogTarget,
                "update endpoint did not respond with a successful status code");
            continue;
        }
        // 204 lies inside 200-299, so this test has to come after the range check; it ends the
        // search without asking the later endpoints.
        if (response->status == 204) {
            log(Level::Debug, kUpdaterLogTarget, "update endpoint returned 204 No Content");
            return FeedOutcome{std::nullopt, true};
        }

        // Read with a depth limit: rendering it below, and every later use, recurses per level.
        auto parsed = parse_bounded_json(std::string_view(
            reinterpret_cast<const char*>(response->body.data()), response->body.size()));
        // Unlike a manifest of the wrong shape, a body that is not valid JSON fails the check at
        // once.
        if (!parsed) return fail("error decoding response body: " + parsed.error());
        nlohmann::json raw = std::move(*parsed);
        // The `replace` handler substitutes invalid UTF-8 in strings instead of throwing while the
        // body is logged.
        log(Level::Debug, kUpdaterLogTarget,
            "update response: " +
                raw.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        auto manifest = read_release_manifest(raw);
        if (!manifest) {
            log(Level::Error, kUpdaterLogTarget,
                "failed to deserialize update response: " + manifest.error());
            remembered_error = manifest.error();
            continue;
        }
        log(Level::Debug, kUpdaterLogTarget, "parsed release response " + describe(*manifest));
        return FeedOutcome{FetchedManifest{std::move(raw), std::move(*manifest)}, false};
    }

    if (remembered_error) return Error{*remembered_error};
    return fail(std::string(kNoValidReleaseMessage));
}

}  // namespace

// The bundle locator runs last, so it is called only when the running version parses and at least
// one endpoint is configured.
Result<Updater> build_updater(const UpdaterConfig& config, std::string_view running_version,
                              Target target, const BundleLocator& locate_bundle,
                              RequestSettings request) {
    auto version = parse_semver(running_version);
    if (!version)
        return fail("invalid running version " + std::string(running_version) + ": " +
                    version.error());
    if (config.endpoints.empty()) return fail(std::string(kNoEndpointsMessage));
    CPT_TRY(auto bundle_path, locate_bundle());
    return Updater{config.endpoints,  config.pubkey,          std::move(*version),
                   std::move(target), std::move(bundle_path), std::move(request),
                   std::nullopt};
}

std::string render_endpoint(std::string_view endpoint, const SemVer& running_version,
                            const Target& target) {
    const std::string version = encode_version(running_version.to_string());
    const std::string bundle_type = target.package_kind.value_or("unknown");
    const std::array<std::pair<std::string_view, std::string_view>, 8> replacements = {{
        {"%7B%7Bcurrent_version%7D%7D", version},
        {"%7B%7Btarget%7D%7D", target.os},
        {"%7B%7Barch%7D%7D", target.arch},
        {"%7B%7Bbundle_type%7D%7D", bundle_type},
        {"{{current_version}}", version},
        {"{{target}}", target.os},
        {"{{arch}}", target.arch},
        {"{{bundle_type}}", bundle_type},
    }};
    std::string url(endpoint);
    for (const auto& [placeholder, value] : replacements)
        text::replace_all(url, placeholder, value);
    return url;
}

Result<std::optional<UpdateRecord>> check_feed(const Updater& updater, const LogSink& log) {
    CPT_TRY(auto outcome, fetch_manifest(updater, log));
    // A 204 means no update, reported the same way as a release that is not newer.
    if (outcome.no_content) return std::optional<UpdateRecord>{};
    auto& [raw, manifest] = *outcome.fetched;

    // A failed choice of platform entry fails the whole check even when the release is not newer.
    const bool newer = is_newer(manifest.version, updater.running_version);
    // The entry is chosen even for an older release, so that a feed that forgot this platform
    // shows up in the log at once rather than on the day a newer release appears.
    CPT_TRY(auto entry, updater.target_override
                            ? choose_platform_entry_for(manifest, *updater.target_override)
                            : choose_platform_entry(manifest, platform_keys(updater.target), log));
    if (!newer) return std::optional<UpdateRecord>{};

    // The request settings and the bundle path are carried along, so the later download and
    // install use what this check used.
    return std::optional<UpdateRecord>{UpdateRecord{
        updater.running_version.to_string(),
        manifest.version.to_string(),
        manifest.notes,
        manifest.pub_date,
        updater.target.os,
        std::move(entry.url),
        std::move(entry.signature),
        std::move(raw),
        updater.request,
        updater.bundle_path,
    }};
}

}  // namespace cpt::updates
