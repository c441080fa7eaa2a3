/*
 * Reads the parts of a parsed URL as views into its serialised href, using the offsets build_url
 * recorded, and derives origins from them.
 */
#include "web/url.h"

#include "web/url_record.h"

namespace cpt::web {

std::string_view Url::protocol() const {
    return slice(0, scheme_end_ + 1);
}

std::string_view Url::scheme() const {
    return slice(0, scheme_end_);
}

std::string_view Url::username() const {
    return has_host_ ? slice(scheme_end_ + 3, username_end_) : std::string_view();
}

std::string_view Url::password() const {
    if (host_start_ > username_end_ + 1 && href_[username_end_] == ':') {
        return slice(username_end_ + 1, host_start_ - 1);
    }
    return {};
}

std::string_view Url::host() const {
    return has_host_ ? slice(host_start_, pathname_start_) : std::string_view();
}

std::string_view Url::hostname() const {
    // Without a host every host offset is equal, so this is empty.
    return slice(host_start_, host_end_);
}

std::string_view Url::port() const {
    // Default ports are stored as -1, so they never show here.
    return port_ >= 0 ? slice(host_end_ + 1, pathname_start_) : std::string_view();
}

std::optional<std::uint16_t> Url::port_number() const {
    if (port_ < 0) return std::nullopt;
    return static_cast<std::uint16_t>(port_);
}

std::uint32_t Url::pathname_end() const {
    if (search_start_ != npos) return search_start_;
    if (hash_start_ != npos) return hash_start_;
    return std::uint32_t(href_.size());
}

std::string_view Url::pathname() const {
    return slice(pathname_start_, pathname_end());
}

std::string_view Url::search() const {
    if (search_start_ == npos) return {};
    const std::uint32_t end = hash_start_ != npos ? hash_start_ : std::uint32_t(href_.size());
    // A bare '?' reads as empty, the same as no query.
    return end - search_start_ > 1 ? slice(search_start_, end) : std::string_view();
}

std::string_view Url::hash() const {
    if (hash_start_ == npos || hash_start_ + 1 == href_.size()) return {};
    return slice(hash_start_, std::uint32_t(href_.size()));
}

std::optional<std::string_view> Url::query() const {
    if (search_start_ == npos) return std::nullopt;
    const std::uint32_t end = hash_start_ != npos ? hash_start_ : std::uint32_t(href_.size());
    // Unlike search(), 'x:?' gives an empty but present query.
    return slice(search_start_ + 1, end);
}

std::optional<std::string_view> Url::fragment() const {
    if (hash_start_ == npos) return std::nullopt;
    return slice(hash_start_ + 1, std::uint32_t(href_.size()));
}

std::string Url::origin() const {
    const std::string_view s = scheme();
    if (s == "blob") {
        // A blob URL's origin is that of the URL in its path, when that is http(s).
        auto inner = parse_url(pathname());
        if (inner.ok() && (inner->scheme() == "http" || inner->scheme() == "https")) {
            return inner->origin();
        }
        return "null";
    }
    if (special_ && s != "file") {
        std::string result(protocol());
        result.append("//");
        result.append(host());
        return result;
    }
    return "null";
}

bool same_origin(const Url& a, const Url& b) {
    // Tuple origins only: two opaque origins are never the same unless they are one object.
    if (!a.is_special() || a.scheme() == "file") return &a == &b;
    return a.scheme() == b.scheme() && a.hostname() == b.hostname() &&
           a.port_number() == b.port_number();
}

}  // namespace cpt::web
