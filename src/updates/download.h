#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.h"

namespace cpt::updates {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Where an update package comes from, as the release manifest announces it.
struct PackageSource {
    std::string url;
    // Base64 of the text of the package's minisign signature file.
    std::string signature;
    HttpHeaders headers;
};

struct DownloadSettings {
    std::string user_agent = "counselport-desktop-updater/" CPT_VERSION;
    // A server that stops sending would otherwise keep the update waiting forever: below one
    // byte per second for this long ends the download.
    std::chrono::seconds stall_limit{60};
    // The updater's request settings, reused for the package; none unless configured.
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;
};

struct DownloadProgress {
    // Called for each piece of the body as it arrives, with the announced size when known.
    std::function<void(std::size_t chunk_length, std::optional<std::uint64_t> total)> on_chunk;
    // Called once when the whole body has arrived.
    std::function<void()> on_finished;
};

// Fetches the whole body of a GET request into memory; a status outside 200-299 is a failure.
Result<std::vector<unsigned char>> fetch_package(std::string_view url, const HttpHeaders& headers,
                                                 const DownloadProgress& progress,
                                                 const DownloadSettings& settings);

// Fetches the package and hands it over only once it verifies against its signature and the
// given public key (base64 of the minisign public key file).
Result<std::vector<unsigned char>> download_package(const PackageSource& source,
                                                    std::string_view public_key,
                                                    const DownloadProgress& progress,
                                                    const DownloadSettings& settings = {});

}  // namespace cpt::updates
