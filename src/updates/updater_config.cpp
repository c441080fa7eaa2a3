/*
 * Checks the `updater` JSON section and builds an UpdaterConfig from it. Each entry of the
 * optional `endpoints` array must be a string that parses as a URL with the https scheme, and
 * entries are stored in their serialized form in input order. `pubkey` must be present and be a
 * string. The first problem found returns a failure with its message, and no partial config is
 * returned.
 */
#include "updates/updater_config.h"

#include <nlohmann/json.hpp>

#include "web/url.h"

namespace cpt::updates {

Result<UpdaterConfig> parse_updater_section(const nlohmann::json& section) {
    if (!section.is_object()) return fail("the updater configuration must be a JSON object");
    UpdaterConfig config;

    // An absent `endpoints` key leaves the list empty rather than failing, and an empty array is
    // accepted too.
    if (const auto endpoints = section.find("endpoints"); endpoints != section.end()) {
        if (!endpoints->is_array()) {
            return fail("invalid type for `endpoints`: expected an array of URL strings");
        }
        for (const auto& endpoint : *endpoints) {
            if (!endpoint.is_string()) {
                return fail("invalid type for `endpoints`: expected an array of URL strings");
            }
            const auto& text = endpoint.get_ref<const std::string&>();
            auto url = web::parse_url(text);
            if (!url) return fail("invalid updater endpoint `" + text + "`: " + url.error());
            if (url->scheme() != "https") return fail(std::string(kInsecureEndpointMessage));
            // Kept serialized: the parser percent-encodes braces in a path, so placeholders
            // reach the check in either spelling.
            config.endpoints.push_back(url->href());
        }
    }

    const auto pubkey = section.find("pubkey");
    if (pubkey == section.end()) return fail("missing field `pubkey` in the updater configuration");
    if (!pubkey->is_string()) return fail("invalid type for `pubkey`: expected a string");
    config.pubkey = pubkey->get<std::string>();
    return config;
}

}  // namespace cpt::updates
