/*
 * Performs the update service's HTTPS GET requests with libcurl and holds the whole response body
 * in memory. `http_get` validates the caller's headers before libcurl is started, then sets up one
 * easy handle with https-only protocols, certificate checks, connect and stall limits and a stop
 * check. Each body piece passes through `receive_chunk`, which checks the status and the announced
 * size when the first piece arrives. It refuses anything beyond the cap or the announced length by
 * returning 0, which aborts the transfer. After `curl_easy_perform`, the sink's flags and
 * libcurl's code are folded into a response with a status or a failure.
 */
#include "updates/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include "text/ascii_text.h"
#include "updates/download_response.h"

namespace cpt::updates {
namespace {

// Reserving the announced size avoids copying a large body while it grows; a server that
// announces an absurd size must not make the reservation itself fail the transfer.
constexpr std::uint64_t kLargestReservation = std::uint64_t{1} << 31;

bool is_token_char(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    // OR-ing with 0x20 folds ASCII upper case onto lower case, so 'A' (0x41) tests as 'a' (0x61).
    // The punctuation characters that fold into 0x7B-0x7F fall outside a-z.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_field_value_char(unsigned char c) {
    // Bytes of 0x80 and above pass, so a UTF-8 value is accepted; a CR or an LF, which could split
    // the header, is refused.
    return c == '\t' || (c >= 0x20 && c != 0x7f);
}

const char* environment_value(const char* variable) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset, so it cannot point libcurl at an empty CA path.
    return value != nullptr && *value != '\0' ? value : nullptr;
}

const char* trusted_bundle_from_environment() {
    for (const char* variable : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        if (const char* path = environment_value(variable)) return path;
    }
    return nullptr;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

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
    // Index 0 with request -1 reads the most recent response, so after redirects the size is the
    // final server's. A missing or unparsable header leaves the size unknown.
    if (curl_easy_header(handle, "Content-Length", 0, CURLH_HEADER, -1, &header) != CURLHE_OK) {
        return std::nullopt;
    }
    return parse_content_length(header->value);
}

// Where the body goes while it arrives. Returning less than it was given makes libcurl end the
// transfer; no exception may cross it.
struct BodySink {
    CURL* handle = nullptr;
    const HttpRequest* request = nullptr;
    std::vector<unsigned char> body;
    // Set once `begin_body` has run, so the status and the size are checked only for the first
    // piece.
    bool started = false;
    // Tells `http_get` that the transfer ended on a non-2xx status, not on a real failure, even
    // though libcurl reports a write error.
    bool status_refused = false;
    std::optional<BodyRefusal> refusal;
    std::optional<std::uint64_t> total;
};

// The body arrives only after the final response's headers, so the status and the size are
// known when the first piece comes in; a failed status stops before anything is kept.
bool begin_body(BodySink& sink) {
    sink.started = true;
    if (!is_success(response_status(sink.handle))) {
        sink.status_refused = true;
        return false;
    }
    sink.total = announced_length(sink.handle);
    if (sink.total && *sink.total > sink.request->max_body_bytes) {
        sink.refusal = BodyRefusal::beyond_cap;
        return false;
    }
    if (sink.total) {
        try {
            // The reservation is only a speed-up, so a failed allocation is swallowed and the body
            // simply grows as it arrives. Announced sizes beyond 2^31 bytes reserve only 2^31.
            sink.body.reserve(std::min(*sink.total, kLargestReservation));
        } catch (...) {
        }
    }
    return true;
}

std::size_t receive_chunk(char* data, std::size_t size, std::size_t count, void* context) {
    auto& sink = *static_cast<BodySink*>(context);
    const std::size_t length = size * count;
    if (!sink.started && !begin_body(sink)) return 0;
    // Whatever the server announced, nothing beyond the cap is kept.
    const std::uint64_t cap = sink.request->max_body_bytes;
    // For example, with a cap of 1048576, an announced 1000 bytes and 900 already kept, a 200-byte
    // piece exceeds the 100 still allowed and ends as `beyond_announced_length`. With no size
    // announced, `allowed` is the cap. `body.size()` never exceeds `allowed`, so the subtraction
    // cannot wrap.
    const std::uint64_t allowed = std::min(cap, sink.total.value_or(UINT64_MAX));
    if (length > allowed - sink.body.size()) {
        sink.refusal = sink.total && *sink.total <= cap ? BodyRefusal::beyond_announced_length
                                                        : BodyRefusal::beyond_cap;
        return 0;
    }
    try {
        // Progress is reported before the bytes are stored, and an exception from the callback
        // ends the transfer the same way as a failed insertion.
        if (sink.request->on_chunk) sink.request->on_chunk(length, sink.total);
        sink.body.insert(sink.body.end(), data, data + length);
    } catch (...) {
        sink.refusal = BodyRefusal::out_of_memory;
        return 0;
    }
    return length;
}

// A nonzero return makes libcurl abort with `CURLE_ABORTED_BY_CALLBACK`, which `transfer_failure`
// turns into the stop message.
int stop_when_requested(void* limits, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const TransferLimits*>(limits)->stop.stop_requested() ? 1 : 0;
}

void apply_transfer_options(CURL* handle, const TransferLimits& limits) {
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(limits.connect_limit.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_limit.count()));
    // Progress reporting must be switched on, or libcurl never calls the stop check.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, stop_when_requested);
    // libcurl keeps this pointer, so `limits` must outlive `curl_easy_perform`; `http_get` passes
    // the request's own member.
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

// Builds libcurl's header list. When `has_accept` finds no caller Accept header (compared without
// regard to case), `default_accept` is added.
Result<HeaderList> header_list(const HttpRequest& request) {
    HeaderList list;
    const auto append = [&list](const std::string& line) {
        curl_slist* extended = curl_slist_append(list.get(), line.c_str());
        if (extended == nullptr) return false;
        // Once the list exists, `curl_slist_append` returns the same head, and `reset` with that
        // same pointer would free it, so ownership is released first. On failure libcurl leaves
        // the old list intact, and the `unique_ptr` still frees it.
        static_cast<void>(list.release());
        list.reset(extended);
        return true;
    };
    bool has_accept = false;
    for (const auto& header : request.headers) {
        CPT_TRY_VOID(validate_header(header));
        has_accept = has_accept || text::equals_ignoring_ascii_case(header.name, "Accept");
        // "Name;" is how libcurl is told to send a header whose value is empty.
        const std::string line =
            header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
        if (!append(line)) return fail("out of memory while building the request headers");
    }
    if (!has_accept && !request.default_accept.empty() &&
        !append("Accept: " + request.default_accept)) {
        return fail("out of memory while building the request headers");
    }
    return list;
}

std::string transfer_failure(CURLcode code, const char* error_text, const TransferLimits& limits) {
    // An abort by callback counts as a stop only when a stop was really requested.
    if (code == CURLE_ABORTED_BY_CALLBACK && limits.stop.stop_requested())
        return kTransferStoppedMessage;
    // A redirect to a non-https address also ends here, because redirects are limited to https.
    if (code == CURLE_UNSUPPORTED_PROTOCOL) return kHttpsOnlyMessage;
    // The error buffer holds libcurl's detailed text when it wrote one; otherwise the generic text
    // for the code is used.
    return error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(code));
}

void initialise_curl_once() {
    static std::once_flag once;
    // `curl_global_init` is not thread-safe, so it runs once per process, before the first handle
    // is created.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Result<void> validate_header(const HttpHeader& header) {
    // An empty name is refused; an empty value is allowed and is sent through the "Name;" form.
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

std::string updater_user_agent(std::string_view running_version) {
    return "counselport-updater/" + std::string(running_version);
}

bool is_https_url(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    return url.size() > kScheme.size() && text::starts_with_ignoring_ascii_case(url, kScheme);
}

Result<TransferOutcome> http_get(const HttpRequest& request) {
    if (!is_https_url(request.url)) return fail(kHttpsOnlyMessage);
    // Headers are checked before libcurl is started, so a bad header costs no handle.
    CPT_TRY(auto headers, header_list(request));

    initialise_curl_once();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return fail("could not start an HTTP request");
    CURL* handle = curl.get();

    BodySink sink;
    sink.handle = handle;
    sink.request = &request;
    // Zero-filled, so an empty buffer after the transfer means libcurl wrote no message.
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    apply_transfer_options(handle, request.limits);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str());
    // The list is owned by `headers`, which stays alive until the transfer ends.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (request.timeout) {
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
    }
    if (request.proxy) curl_easy_setopt(handle, CURLOPT_PROXY, request.proxy->c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive_chunk);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);

    const CURLcode code = curl_easy_perform(handle);
    const long status = response_status(handle);
    // The second test catches a non-2xx response with an empty body, where the body callback never
    // ran. Either way the body stays empty.
    if (sink.status_refused || (code == CURLE_OK && !is_success(status))) {
        return TransferOutcome{HttpResponse{status, {}}};
    }
    // Checked before the libcurl code, because the sink's refusal is what made libcurl report a
    // write error.
    if (sink.refusal) return TransferOutcome{TransferFailure{sink.refusal, "", sink.total}};
    if (code != CURLE_OK) {
        return TransferOutcome{
            TransferFailure{std::nullopt, transfer_failure(code, error_text, request.limits), {}}};
    }
    return TransferOutcome{HttpResponse{status, std::move(sink.body)}};
}

}  // namespace cpt::updates
