#include "updates/download.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>

#include "updates/download_response.h"
#include "updates/http_client.h"
#include "updates/minisign_check.h"

namespace cpt::updates {
namespace {

// Reserving the announced size avoids copying a large package while it grows; a server that
// announces an absurd size must not make the reservation itself fail the download.
constexpr std::uint64_t kLargestReservation = std::uint64_t{1} << 31;

struct CurlHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Transfer {
    CURL* handle = nullptr;
    const DownloadProgress* progress = nullptr;
    std::uint64_t size_limit = 0;
    std::vector<unsigned char> body;
    bool started = false;
    bool refused_status = false;
    bool out_of_memory = false;
    std::optional<std::string> refused_size;
    std::optional<std::uint64_t> total;
};

std::string size_refusal(std::uint64_t limit) {
    return "The update package was refused: it is larger than " + std::to_string(limit) + " bytes";
}

bool is_success(long status) {
    return status >= 200 && status <= 299;
}

long response_status(CURL* handle) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::optional<std::uint64_t> announced_length(CURL* handle) {
    curl_header* header = nullptr;
    if (curl_easy_header(handle, "Content-Length", 0, CURLH_HEADER, -1, &header) != CURLHE_OK) {
        return std::nullopt;
    }
    return parse_content_length(header->value);
}

// The body arrives only after the final response's headers, so the status and the size are
// known when the first piece comes in; a refused status stops before anything is kept.
bool begin_body(Transfer& transfer) {
    transfer.started = true;
    if (!is_success(response_status(transfer.handle))) {
        transfer.refused_status = true;
        return false;
    }
    transfer.total = announced_length(transfer.handle);
    if (transfer.total && *transfer.total > transfer.size_limit) {
        transfer.refused_size = size_refusal(transfer.size_limit);
        return false;
    }
    if (transfer.total) {
        try {
            transfer.body.reserve(std::min(*transfer.total, kLargestReservation));
        } catch (const std::bad_alloc&) {
        }
    }
    return true;
}

size_t receive_chunk(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    if (!transfer.started && !begin_body(transfer)) return 0;
    // Whatever the server announced, nothing beyond the cap is kept.
    const std::uint64_t allowed =
        std::min(transfer.size_limit, transfer.total.value_or(UINT64_MAX));
    if (length > allowed - transfer.body.size()) {
        transfer.refused_size = transfer.total && *transfer.total <= transfer.size_limit
                                    ? "The update package was refused: it is longer than the " +
                                          std::to_string(*transfer.total) +
                                          " bytes its server announced"
                                    : size_refusal(transfer.size_limit);
        return 0;
    }
    try {
        if (transfer.progress->on_chunk) transfer.progress->on_chunk(length, transfer.total);
        transfer.body.insert(transfer.body.end(), data, data + length);
    } catch (const std::exception&) {
        // Neither the buffer nor a progress callback may throw through libcurl.
        transfer.out_of_memory = true;
        return 0;
    }
    return length;
}

bool is_header_token(std::string_view name) {
    constexpr std::string_view kTokenSymbols = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::all_of(name.begin(), name.end(), [&](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               kTokenSymbols.find(c) != std::string_view::npos;
    });
}

bool is_header_value(std::string_view value) {
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool names_equal(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

Result<std::unique_ptr<curl_slist, CurlListDeleter>> header_list(const HttpHeaders& headers) {
    std::unique_ptr<curl_slist, CurlListDeleter> list;
    const auto append = [&list](const std::string& line) {
        list.reset(curl_slist_append(list.release(), line.c_str()));
    };
    bool has_accept = false;
    for (const auto& [name, value] : headers) {
        if (!is_header_token(name)) return fail("invalid HTTP header name: " + name);
        if (!is_header_value(value)) return fail("failed to parse header value of " + name);
        has_accept = has_accept || names_equal(name, "Accept");
        // "Name;" is how libcurl is told to send a header whose value is empty.
        append(value.empty() ? name + ";" : name + ": " + value);
    }
    if (!has_accept) append("Accept: application/octet-stream");
    return list;
}

}  // namespace

Result<std::vector<unsigned char>> fetch_package(std::string_view url, const HttpHeaders& headers,
                                                 const DownloadProgress& progress,
                                                 const DownloadSettings& settings) {
    const std::string url_text(url);
    if (!is_https_url(url_text)) return fail(kHttpsOnlyMessage);
    initialise_http_client();
    auto request_headers = header_list(headers);
    if (!request_headers) return fail(request_headers.error());
    std::unique_ptr<CURL, CurlHandleDeleter> handle(curl_easy_init());
    if (!handle) return fail("The HTTP client could not be started");

    Transfer transfer;
    transfer.handle = handle.get();
    transfer.progress = &progress;
    transfer.size_limit = settings.size_limit;
    char error_text[CURL_ERROR_SIZE] = {};
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url_text.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, request_headers->get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, settings.user_agent.c_str());
    apply_common_transfer_options(h, settings.limits);
    if (settings.timeout) {
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout->count()));
    }
    if (settings.proxy) curl_easy_setopt(h, CURLOPT_PROXY, settings.proxy->c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receive_chunk);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    const CURLcode outcome = curl_easy_perform(h);
    const long status = response_status(h);
    if (transfer.refused_status || (outcome == CURLE_OK && !is_success(status))) {
        return fail(download_status_message(status));
    }
    if (transfer.refused_size) return fail(*transfer.refused_size);
    if (transfer.out_of_memory) return fail("The update package does not fit in memory");
    if (outcome != CURLE_OK) return fail(transfer_failure(outcome, error_text, settings.limits));
    if (progress.on_finished) progress.on_finished();
    return std::move(transfer.body);
}

Result<std::vector<unsigned char>> download_package(const PackageSource& source,
                                                    std::string_view public_key,
                                                    const DownloadProgress& progress,
                                                    const DownloadSettings& settings) {
    auto package = fetch_package(source.url, source.headers, progress, settings);
    if (!package) return package;
    if (auto verified = check_package_signature(*package, source.signature, public_key);
        !verified) {
        return fail(verified.error());
    }
    return package;
}

}  // namespace cpt::updates
