/*
 * Serves the packaged offline page: its gzip body is unpacked, a fresh nonce replaces the
 * placeholder in its style elements, and it goes out with a content security policy built from the
 * bundle's policy, that nonce and the inline script hashes. When unpacking fails the error is
 * logged and an empty body is served, still with the policy.
 */
#include "startup/offline_page.h"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <cstdint>
#include <memory>

#include "config/bundle_config.h"
#include "logging/logging.h"
#include "startup/embedded_page.h"
#include "text/ascii_text.h"

namespace cpt::startup {

namespace {

void add_source(std::string& directive, std::string_view source) {
    directive.append(" ").append(source);
}

}  // namespace

Result<std::string> embedded_page_text() {
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(),
                                                                  &archive_read_free);
    // The raw format with the gzip filter reads the body as one compressed stream rather than an
    // archive of files, so one header gives the one entry.
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_raw(reader.get());
    const auto& body = kEmbeddedPage.gzip_body;
    archive_entry* entry = nullptr;
    if (archive_read_open_memory(reader.get(), body.data(), body.size()) != ARCHIVE_OK ||
        archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK)
        return fail(std::string("cannot read the packaged page: ") +
                    archive_error_string(reader.get()));
    std::string text;
    char buffer[8192];
    for (;;) {
        la_ssize_t count = archive_read_data(reader.get(), buffer, sizeof buffer);
        // A negative count is a read error; zero is the end of the data.
        if (count < 0)
            return fail(std::string("cannot read the packaged page: ") +
                        archive_error_string(reader.get()));
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

std::string page_policy(std::string_view csp, std::string_view nonce,
                        std::string_view script_sources) {
    std::string nonce_source = "'nonce-" + std::string(nonce) + "'";
    bool has_style = false, has_script = false;
    std::string policy;
    std::size_t start = 0;
    // With "<=", the piece after the last semicolon is read too; "a; b" gives "a", then "b" ending
    // at csp.size(), and start then passes the end.
    while (start <= csp.size()) {
        std::size_t end = csp.find(';', start);
        if (end == std::string_view::npos) end = csp.size();
        std::string directive(text::trim_ascii_white_space(csp.substr(start, end - start)));
        start = end + 1;
        if (directive.empty()) continue;
        // Requiring a space or an exact match keeps a directive such as style-src-elem from being
        // taken for style-src.
        if (directive.starts_with("style-src ") || directive == "style-src") {
            add_source(directive, nonce_source);
            has_style = true;
        } else if (directive.starts_with("script-src ") || directive == "script-src") {
            if (!script_sources.empty()) add_source(directive, script_sources);
            has_script = true;
        }
        if (!policy.empty()) policy.append("; ");
        policy.append(directive);
    }
    // A policy without the directive still admits the page's own style and script.
    if (!has_style) policy.append(policy.empty() ? "" : "; ").append("style-src " + nonce_source);
    if (!has_script && !script_sources.empty())
        policy.append(policy.empty() ? "" : "; ").append("script-src ").append(script_sources);
    return policy;
}

std::string fresh_nonce() {
    // Idempotent after the first call; the system's random source backs randombytes_buf.
    [[maybe_unused]] int initialised = sodium_init();
    std::uint64_t nonce = 0;
    randombytes_buf(&nonce, sizeof nonce);
    // Sixty-four random bits written in decimal, so the nonce holds only digits.
    return std::to_string(nonce);
}

platform::AssetResponse serve_offline_page(const std::string&) {
    std::string nonce = fresh_nonce();
    std::string body;
    if (auto page = embedded_page_text()) {
        body = std::move(page).value();
        text::replace_all(body, kEmbeddedPage.style_nonce_placeholder, nonce);
    } else {
        logging::error(logging::kShellTarget, page.error());
    }
    return platform::AssetResponse{
        std::move(body), "text/html",
        page_policy(config::bundle_config().csp, nonce, kEmbeddedPage.script_sources)};
}

}  // namespace cpt::startup
