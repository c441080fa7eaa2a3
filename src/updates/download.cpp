/*
 * Downloads an update package into memory through http_get, turning transfer refusals and non-2xx
 * statuses into readable failures, then checks the package's signature against the public key
 * before returning it. on_chunk travels inside the request, while on_finished runs only once a 2xx
 * body has arrived.
 */
#include "updates/download.h"

#include <variant>

#include "updates/download_response.h"
#include "updates/minisign_check.h"

namespace cpt::updates {
namespace {

// Dereferences the refusal, so it is only called when one is set. beyond_cap falls through to the
// final message, which names the configured size limit.
std::string refusal_message(const TransferFailure& failure, std::uint64_t size_limit) {
    switch (*failure.refusal) {
        case BodyRefusal::beyond_announced_length:
            return "The update package was refused: it is longer than the " +
                   std::to_string(failure.announced_length.value_or(0)) +
                   " bytes its server announced";
        case BodyRefusal::out_of_memory:
            return "The update package does not fit in memory";
        case BodyRefusal::beyond_cap:
            break;
    }
    return "The update package was refused: it is larger than " + std::to_string(size_limit) +
           " bytes";
}

}  // namespace

Result<std::vector<unsigned char>> fetch_package(std::string_view url, const HttpHeaders& headers,
                                                 const DownloadProgress& progress,
                                                 const DownloadSettings& settings) {
    HttpRequest request{std::string(url),    headers,          "application/octet-stream",
                        settings.user_agent, settings.timeout, settings.proxy,
                        settings.size_limit, settings.limits,  progress.on_chunk};
    CPT_TRY(auto outcome, http_get(request));
    if (const auto* failure = std::get_if<TransferFailure>(&outcome)) {
        return fail(failure->refusal ? refusal_message(*failure, settings.size_limit)
                                     : failure->reason);
    }
    auto& response = std::get<HttpResponse>(outcome);
    // Only 200 to 299 count as success; a 304 or a redirect left unfollowed also fails with the
    // status's message.
    if (response.status < 200 || response.status > 299) {
        return fail(download_status_message(response.status));
    }
    if (progress.on_finished) progress.on_finished();
    return std::move(response.body);
}

Result<std::vector<unsigned char>> download_package(const PackageSource& source,
                                                    std::string_view public_key,
                                                    const DownloadProgress& progress,
                                                    const DownloadSettings& settings) {
    CPT_TRY(auto package, fetch_package(source.url, source.headers, progress, settings));
    // The whole package is downloaded before its signature is checked. If the check fails, no
    // bytes are returned.
    CPT_TRY_VOID(check_package_signature(package, source.signature, public_key));
    return package;
}

}  // namespace cpt::updates
