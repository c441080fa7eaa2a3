// Any text either fails with a reason or parses to a URL whose serialisation parses back to
// itself, with and without a base.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/url.h"

namespace {

void check_round_trip(const cpt::Result<cpt::web::Url>& parsed, std::string_view input) {
    if (!parsed.ok()) {
        if (parsed.error().empty()) std::abort();
        return;
    }
    const std::string& href = parsed->href();
    const auto again = cpt::web::parse_url(href);
    if (!again.ok() || again->href() != href) {
        std::fprintf(stderr, "input %.*s\nhref  %s\nagain %s\n", int(input.size()), input.data(),
                     href.c_str(), again.ok() ? again->href().c_str() : again.error().c_str());
        std::abort();
    }
    // Every getter is a view into href; reading them checks the offsets stay inside it.
    const std::size_t total = parsed->protocol().size() + parsed->username().size() +
                              parsed->password().size() + parsed->host().size() +
                              parsed->pathname().size() + parsed->search().size() +
                              parsed->hash().size();
    if (total > href.size()) std::abort();
    (void)parsed->origin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_round_trip(cpt::web::parse_url(input), input);

    static const cpt::web::Url base =
        *cpt::web::parse_url("https://user:pw@example.com:8080/a/b/c?q#f");
    static const cpt::web::Url file_base = *cpt::web::parse_url("file:///C:/dir/file");
    static const cpt::web::Url opaque_base = *cpt::web::parse_url("sc:opaque?q");
    check_round_trip(cpt::web::parse_url(input, &base), input);
    check_round_trip(cpt::web::parse_url(input, &file_base), input);
    check_round_trip(cpt::web::parse_url(input, &opaque_base), input);
    return 0;
}
