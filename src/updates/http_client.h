#pragma once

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

// One GET request, following redirects; the body is collected in memory. Certificates and host
// names are always verified. The trusted roots are libcurl's built-in bundle unless the
// environment names another through CURL_CA_BUNDLE or SSL_CERT_FILE (in that order), as the curl
// tool and OpenSSL do.
Result<HttpResponse> http_get(const HttpRequest& request);

}  // namespace cpt::updates
