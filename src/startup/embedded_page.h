#pragma once

#include <span>
#include <string_view>

namespace cpt::startup {

// The packaged page as the build prepared it (tools/embed_page).
struct EmbeddedPage {
    std::string_view path;                     // "/index.html"
    std::span<const unsigned char> gzip_body;  // style elements carry the nonce placeholder
    std::string_view style_nonce_placeholder;
    std::string_view script_sources;  // "'sha256-…'" per inline script, space-separated
};

extern const EmbeddedPage kEmbeddedPage;

}  // namespace cpt::startup
