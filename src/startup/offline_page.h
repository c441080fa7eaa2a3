#pragma once

#include <string>
#include <string_view>

#include "platform/bridge.h"
#include "platform/builder.h"
#include "result.h"

namespace cpt::startup {

// The packaged page as built in: decompressed, nonce placeholders still in place.
Result<std::string> embedded_page_text();

// The bundle policy with 'nonce-<nonce>' added to style-src and `script_sources` to script-src.
std::string page_policy(std::string_view csp, std::string_view nonce,
                        std::string_view script_sources);

// A fresh style nonce: 64 random bits in decimal.
std::string fresh_nonce();

// Answers every request on the app-local origin, whatever its path, with the offline page under
// a policy carrying a nonce drawn for this response.
platform::AssetResponse serve_offline_page(const std::string& path);

}  // namespace cpt::startup
