#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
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

struct HttpRequest {
    std::string url;
    std::vector<HttpHeader> headers;
    std::string user_agent;
    std::optional<std::chrono::milliseconds> timeout;  // none: bounded by `limits` only
    std::optional<std::string> proxy;                  // none: the environment's proxy settings
    // A body beyond this many bytes fails the request as soon as it passes the mark.
    std::size_t max_body_bytes = 1024 * 1024;
    TransferLimits limits;
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

// Checks a caller-given header before it reaches the wire, so that a bad one fails the request
// with a message instead of corrupting it.
Result<void> validate_header(const HttpHeader& header);

// Once per process, before the first transfer.
void initialise_http_client();

// The only scheme the update service speaks: a feed or package in the clear could be changed on
// the way, and a redirect must not step down to it either.
inline constexpr char kHttpsOnlyMessage[] = "the update service only uses https addresses";
bool is_https_url(std::string_view url);

// What every transfer of the update service shares: https only, redirects included, no
// signals, the limits (which must outlive the transfer), and certificates and host names
// verified against libcurl's built-in roots unless the environment names others
// (CURL_CA_BUNDLE or SSL_CERT_FILE, in that order, and SSL_CERT_DIR), as the curl tool and
// OpenSSL do.
void apply_common_transfer_options(CURL* handle, const TransferLimits& limits);

// The message of a transfer that libcurl ended with `code`.
std::string transfer_failure(CURLcode code, const char* error_text, const TransferLimits& limits);

// One GET request, following redirects; the body is collected in memory up to its cap.
// Certificates and host names are always verified (apply_common_transfer_options).
Result<HttpResponse> http_get(const HttpRequest& request);

}  // namespace cpt::updates
