#pragma once

#include <span>
#include <string_view>

#include "result.h"

namespace cpt::updates {

// The package check of an update: both texts are base64 of the minisign files (the public key
// of the build configuration, the signature of the release manifest), and the package must
// verify exactly as downloaded.
Result<void> check_package_signature(std::span<const unsigned char> package,
                                     std::string_view signature_base64,
                                     std::string_view public_key_base64);

}  // namespace cpt::updates
