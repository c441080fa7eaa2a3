#pragma once

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace cpt::updates {

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    std::string url;
    std::vector<HttpHeader> headers;
    std::string user_agent;
    std::optional<std::chrono::milliseconds> timeout;  // none: wait as long as the server takes
    std::optional<std::string> proxy;                  // none: the environment's proxy settings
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

// What every transfer of the update service shares: http and https only, redirects followed,
// no signals, and certificates and host names verified against libcurl's built-in roots unless
// the environment names others (CURL_CA_BUNDLE or SSL_CERT_FILE, in that order, and
// SSL_CERT_DIR), as the curl tool and OpenSSL do.
void apply_common_transfer_options(CURL* handle);

// One GET request, following redirects; the body is collected in memory. Certificates and host
// names are always verified (apply_common_transfer_options).
Result<HttpResponse> http_get(const HttpRequest& request);

}  // namespace cpt::updates
