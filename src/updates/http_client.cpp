#include "updates/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

namespace cpt::updates {
namespace {

bool is_token_char(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_field_value_char(unsigned char c) {
    return c == '\t' || (c >= 0x20 && c != 0x7f);
}

const char* trusted_bundle_from_environment() {
    for (const char* variable : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        const char* path = std::getenv(variable);
        if (path != nullptr && *path != '\0') return path;
    }
    return nullptr;
}

struct BodyCollector {
    std::string body;
    std::size_t cap = 0;
    bool too_large = false;
    bool out_of_memory = false;
};

// Returning less than it was given makes libcurl end the transfer; no exception may cross it.
std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& collector = *static_cast<BodyCollector*>(user);
    const std::size_t length = size * count;
    if (length > collector.cap - collector.body.size()) {
        collector.too_large = true;
        return 0;
    }
    try {
        collector.body.append(data, length);
    } catch (const std::bad_alloc&) {
        collector.out_of_memory = true;
        return 0;
    }
    return length;
}

int stop_when_requested(void* limits, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const TransferLimits*>(limits)->stop.stop_requested() ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

const char* environment_value(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

void initialise_http_client() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_https_url(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    return url.size() > kScheme.size() &&
           std::equal(kScheme.begin(), kScheme.end(), url.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

void apply_common_transfer_options(CURL* handle, const TransferLimits& limits) {
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(limits.connect_limit.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_limit.count()));
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, stop_when_requested);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &limits);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* bundle = trusted_bundle_from_environment()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, bundle);
    }
    if (const char* folder = environment_value("SSL_CERT_DIR")) {
        curl_easy_setopt(handle, CURLOPT_CAPATH, folder);
    }
}

Result<void> validate_header(const HttpHeader& header) {
    if (header.name.empty() || !std::all_of(header.name.begin(), header.name.end(), [](char c) {
            return is_token_char(static_cast<unsigned char>(c));
        })) {
        return fail("invalid HTTP header name: " + header.name);
    }
    if (!std::all_of(header.value.begin(), header.value.end(),
                     [](char c) { return is_field_value_char(static_cast<unsigned char>(c)); })) {
        return fail("invalid HTTP header value for " + header.name);
    }
    return success();
}

std::string transfer_failure(CURLcode code, const char* error_text, const TransferLimits& limits) {
    if (code == CURLE_ABORTED_BY_CALLBACK && limits.stop.stop_requested())
        return kTransferStoppedMessage;
    if (code == CURLE_UNSUPPORTED_PROTOCOL) return kHttpsOnlyMessage;
    return error_text != nullptr && error_text[0] != '\0' ? std::string(error_text)
                                                          : std::string(curl_easy_strerror(code));
}

Result<HttpResponse> http_get(const HttpRequest& request) {
    if (!is_https_url(request.url)) return fail(kHttpsOnlyMessage);
    std::unique_ptr<curl_slist, HeaderListDeleter> header_list;
    for (const auto& header : request.headers) {
        if (auto valid = validate_header(header); !valid) return Error{valid.error()};
        const std::string line = header.name + ": " + header.value;
        curl_slist* extended = curl_slist_append(header_list.get(), line.c_str());
        if (extended == nullptr) return fail("out of memory while building the request headers");
        header_list.release();
        header_list.reset(extended);
    }

    initialise_http_client();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return fail("could not start an HTTP request");
    CURL* handle = curl.get();

    BodyCollector collector;
    collector.cap = request.max_body_bytes;
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    apply_common_transfer_options(handle, request.limits);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_list.get());
    if (request.timeout) {
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
    }
    if (request.proxy) curl_easy_setopt(handle, CURLOPT_PROXY, request.proxy->c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collector);

    const CURLcode code = curl_easy_perform(handle);
    if (collector.too_large)
        return fail("the response from " + request.url + " is larger than " +
                    std::to_string(request.max_body_bytes) + " bytes");
    if (collector.out_of_memory)
        return fail("the response from " + request.url + " does not fit in memory");
    if (code != CURLE_OK) {
        return fail("error sending request for url (" + request.url +
                    "): " + transfer_failure(code, error_text, request.limits));
    }
    HttpResponse response;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(collector.body);
    return response;
}

}  // namespace cpt::updates
