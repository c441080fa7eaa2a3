#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "updates/http_client.h"

namespace cpt::updates {

using HttpHeaders = std::vector<HttpHeader>;

// Where an update package comes from, as the release manifest announces it.
struct PackageSource {
    std::string url;
    // Base64 of the text of the package's minisign signature file.
    std::string signature;
    HttpHeaders headers;
};

struct DownloadSettings {
    std::string user_agent = updater_user_agent(CPT_VERSION);
    // A server that never answers or stops sending would otherwise keep the update waiting
    // forever, and a quitting shell waits for its transfers to end.
    TransferLimits limits;
    // The whole package is held in memory before its signature is checked, so a package larger
    // than this (or than the size the server announced) is refused as it arrives.
    std::uint64_t size_limit = CPT_UPDATE_PACKAGE_LIMIT;
    // The updater's request settings, reused for the package; none unless configured.
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;
};

struct DownloadProgress {
    ChunkProgress on_chunk;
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
