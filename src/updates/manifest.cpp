/*
 * Turns the feed's JSON release manifest into a ReleaseManifest and picks a package from it.
 * read_release_manifest reads the version, then the optional notes and publication date, then
 * either a `platforms` object of per-key entries or a top-level url and signature for one package.
 * The first bad field stops it with a message naming that field. describe renders the result for
 * the log, and the choose functions return a single package as it is or look keys up in the
 * platform map.
 */
#include "updates/manifest.h"

#include <nlohmann/json.hpp>

#include "web/url.h"

namespace cpt::updates {
namespace {

using nlohmann::json;

// A key that is absent or null counts as not given.
const json* field(const json& object, const char* key) {
    const auto found = object.find(key);
    // `"notes": null` therefore leaves notes unset, while `"url": null` is reported as a missing
    // url.
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

Result<std::string> string_field(const json& value, std::string_view key) {
    if (!value.is_string()) {
        return fail("invalid type for `" + std::string(key) + "`: expected a string, found " +
                    value.type_name());
    }
    return value.get<std::string>();
}

Result<std::string> url_field(const json& value, std::string_view key) {
    CPT_TRY(auto text, string_field(value, key));
    auto url = web::parse_url(text);
    if (!url) return fail("invalid value for `" + std::string(key) + "`: " + url.error());
    // The stored url is the parsed URL's href, not the raw text.
    return url->href();
}

Result<PlatformEntry> read_platform_entry(const std::string& key, const json& value) {
    if (!value.is_object()) {
        return fail("invalid type for platform `" + key + "`: expected an object, found " +
                    value.type_name());
    }
    // Both fields must be present before either is type-checked, so a missing signature is
    // reported even when url has the wrong type.
    const json* url = field(value, "url");
    if (!url) return fail("missing field `url` in platform `" + key + "`");
    const json* signature = field(value, "signature");
    if (!signature) return fail("missing field `signature` in platform `" + key + "`");
    CPT_TRY(auto url_text, url_field(*url, "url"));
    CPT_TRY(auto signature_text, string_field(*signature, "signature"));
    return PlatformEntry{std::move(url_text), std::move(signature_text)};
}

Result<SemVer> read_version(const json& manifest) {
    const json* version = field(manifest, "version");
    const char* key = "version";
    // `name` is read only when `version` is absent or null; key names whichever field was used in
    // later messages.
    if (!version) {
        version = field(manifest, "name");
        key = "name";
    }
    // Neither field given is reported as a missing `version`.
    if (!version) return fail("missing field `version`");
    CPT_TRY(auto text, string_field(*version, key));
    std::string_view bare = text;
    // Strips every leading 'v': "v1.2.3" and "vv1.2.3" both become "1.2.3". For "vvv",
    // find_first_not_of gives npos, the min clamps it to the size, and an empty view reaches
    // parse_semver.
    bare.remove_prefix(std::min(bare.find_first_not_of('v'), bare.size()));
    auto parsed = parse_semver(bare);
    if (!parsed) return fail("invalid value for `" + std::string(key) + "`: " + parsed.error());
    return parsed;
}

Result<PlatformEntry> read_single_package(const json& manifest) {
    const json* url = field(manifest, "url");
    if (!url) return fail("the `url` field was not set on the updater response");
    const json* signature = field(manifest, "signature");
    if (!signature) return fail("the `signature` field was not set on the updater response");
    CPT_TRY(auto url_text, url_field(*url, "url"));
    CPT_TRY(auto signature_text, string_field(*signature, "signature"));
    return PlatformEntry{std::move(url_text), std::move(signature_text)};
}

// {"a", "b"} becomes `["a", "b"]`; an empty list becomes `[]`.
std::string quoted_list(const std::vector<std::string>& keys) {
    std::string out = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) out += ", ";
        out += "\"" + keys[i] + "\"";
    }
    return out + "]";
}

}  // namespace

Result<ReleaseManifest> read_release_manifest(const json& json) {
    if (!json.is_object()) {
        return fail(std::string("invalid type: expected a release manifest object, found ") +
                    json.type_name());
    }
    ReleaseManifest manifest;

    CPT_TRY(auto version, read_version(json));
    manifest.version = std::move(version);

    if (const auto* notes = field(json, "notes")) {
        CPT_TRY(auto text, string_field(*notes, "notes"));
        manifest.notes = std::move(text);
    }

    if (const auto* pub_date = field(json, "pub_date")) {
        CPT_TRY(auto text, string_field(*pub_date, "pub_date"));
        auto moment = parse_rfc3339(text);
        if (!moment) return fail("invalid value for `pub_date`: " + moment.error());
        manifest.pub_date = *moment;
    }

    // With a `platforms` object present, any top-level url and signature are not read at all.
    if (const auto* platforms = field(json, "platforms")) {
        if (!platforms->is_object()) {
            return fail(std::string("invalid type for `platforms`: expected an object, found ") +
                        platforms->type_name());
        }
        PlatformEntries entries;
        for (const auto& [key, value] : platforms->items()) {
            // A single invalid entry fails the whole manifest.
            CPT_TRY(auto entry, read_platform_entry(key, value));
            entries.emplace(key, std::move(entry));
        }
        manifest.packages = std::move(entries);
    } else {
        // Without `platforms`, the manifest must carry url and signature at top level.
        CPT_TRY(auto package, read_single_package(json));
        manifest.packages = std::move(package);
    }
    return manifest;
}

std::string describe(const ReleaseManifest& manifest) {
    std::string out = "ReleaseManifest { version: " + manifest.version.to_string();
    // The notes are dumped as a JSON string, so quotes and escapes show in the log.
    out += ", notes: " + (manifest.notes ? nlohmann::json(*manifest.notes).dump() : "none");
    out += ", pub_date: " + (manifest.pub_date ? manifest.pub_date->to_string() : "none");
    if (const auto* entries = std::get_if<PlatformEntries>(&manifest.packages)) {
        out += ", platforms: {";
        bool first = true;
        for (const auto& [key, entry] : *entries) {
            // Only each key and url are shown, never the signature.
            out += (first ? " " : ", ") + key + ": " + entry.url;
            first = false;
        }
        out += " }";
    } else {
        out += ", url: " + std::get<PlatformEntry>(manifest.packages).url;
    }
    return out + " }";
}

Result<PlatformEntry> choose_platform_entry(const ReleaseManifest& manifest,
                                            const std::vector<std::string>& keys,
                                            const LogSink& log) {
    const auto* entries = std::get_if<PlatformEntries>(&manifest.packages);
    // A single package is returned whatever keys are asked for, even none.
    if (!entries) return std::get<PlatformEntry>(manifest.packages);
    // Keys are tried in the order given, and the first one found wins.
    for (const auto& key : keys) {
        log(logging::Level::Debug, kUpdaterLogTarget,
            "Searching for updater target '" + key + "' in release data");
        if (const auto found = entries->find(key); found != entries->end()) return found->second;
    }
    return fail("None of the fallback platforms `" + quoted_list(keys) +
                "` were found in the response `platforms` object");
}

Result<PlatformEntry> choose_platform_entry_for(const ReleaseManifest& manifest,
                                                const std::string& key) {
    const auto* entries = std::get_if<PlatformEntries>(&manifest.packages);
    // As in choose_platform_entry, a single package serves any key.
    if (!entries) return std::get<PlatformEntry>(manifest.packages);
    if (const auto found = entries->find(key); found != entries->end()) return found->second;
    return fail("the platform `" + key + "` was not found in the response `platforms` object");
}

}  // namespace cpt::updates
