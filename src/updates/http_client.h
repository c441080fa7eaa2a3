#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "result.h"

namespace cpt::updates {

struct HttpHeader {
    std::string name;
    std::string value;
};

// What bounds every transfer of the update service, whatever the server does: a server that
// never answers the connection, one that stops sending, and a shell that is quitting all end it.
struct TransferLimits {
    std::chrono::seconds connect_limit{30};
    // Below one byte per second for this long ends the transfer.
    std::chrono::seconds stall_limit{30};
    // A requested stop ends the transfer within a second.
    std::stop_token stop;
};

inline constexpr char kTransferStoppedMessage[] = "the transfer was stopped as the shell quits";

// Called for each piece of a kept body as it arrives, with the announced size when known.
using ChunkProgress = std::function<void(std::size_t chunk_length, std::optional<std::uint64_t>)>;

struct HttpRequest {
    std::string url;
    std::vector<HttpHeader> headers;
    // Sent as the Accept header unless `headers` name one of their own.
    std::string default_accept;
    std::string user_agent;
    std::optional<std::chrono::milliseconds> timeout;  // none: bounded by `limits` only
    std::optional<std::string> proxy;                  // none: the environment's proxy settings
    // A body announced or found beyond this many bytes ends the transfer before it is kept.
    std::uint64_t max_body_bytes = 1024 * 1024;
    TransferLimits limits;
    ChunkProgress on_chunk;  // may be empty
};

struct HttpResponse {
    long status = 0;
    // Kept only for a status in 200-299: nothing else of the update service reads an error page.
    std::vector<unsigned char> body;
};

// Why the body sink ended a transfer: the whole body is held in memory, so it is refused as it
// arrives rather than after it has filled the memory.
enum class BodyRefusal {
    beyond_cap,               // announced or found beyond HttpRequest::max_body_bytes
    beyond_announced_length,  // longer than the Content-Length the server announced
    out_of_memory,            // the buffer or the progress callback failed
};

// A transfer that ended without a whole response.
struct TransferFailure {
    std::optional<BodyRefusal> refusal;
    // Without a refusal: libcurl's message, or the https-only or stop message.
    std::string reason;
    std::optional<std::uint64_t> announced_length;
};

using TransferOutcome = std::variant<HttpResponse, TransferFailure>;

// Checks a caller-given header before it reaches the wire, so that a bad one fails the request
// with a message instead of corrupting it: the name must be a token, and the value may hold no
// control character other than a tab.
Result<void> validate_header(const HttpHeader& header);

// The update service's own user agent, distinct from the main window's; feed and package are
// both asked for in the running version's name.
std::string updater_user_agent(std::string_view running_version);

// The only scheme the update service speaks: a feed or package in the clear could be changed on
// the way, and a redirect must not step down to it either.
inline constexpr char kHttpsOnlyMessage[] = "the update service only uses https addresses";
bool is_https_url(std::string_view url);

// One GET request, following redirects over https only, with the limits in force and no
// signals; certificates and host names are verified against libcurl's built-in roots unless the
// environment names others (CURL_CA_BUNDLE or SSL_CERT_FILE, in that order, and SSL_CERT_DIR), as
// the curl tool and OpenSSL do. A response of any status is an outcome; a request that may not
// be sent at all (not https, a refused header) is a failure.
Result<TransferOutcome> http_get(const HttpRequest& request);

}  // namespace cpt::updates
