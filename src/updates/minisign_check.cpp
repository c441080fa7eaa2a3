/*
 * Turns the base64 forms of a minisign public key and signature into file text, checks that each
 * is UTF-8, parses both and verifies the package bytes against them. The key is decoded and parsed
 * before the signature, so a bad key is reported first.
 */
#include "updates/minisign_check.h"

#include <unicode/ustring.h>

#include <string>

#include "updates/base64.h"
#include "updates/minisign.h"

namespace cpt::updates {
namespace {

bool is_utf8(const std::vector<unsigned char>& bytes) {
    // Empty input counts as text here and is refused later, when parsing finds too few lines.
    if (bytes.empty()) return true;
    UErrorCode status = U_ZERO_ERROR;
    int32_t utf16_length = 0;
    // A preflight call with no output buffer: valid input only reports that the buffer is too
    // small, while a malformed sequence sets a different error.
    u_strFromUTF8(nullptr, 0, &utf16_length, reinterpret_cast<const char*>(bytes.data()),
                  static_cast<int32_t>(bytes.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING ||
           U_SUCCESS(status);
}

// Both texts are carried as base64 so that they survive JSON and build settings unchanged.
Result<std::string> decode_minisign_text(std::string_view base64_text) {
    CPT_TRY(auto bytes, decode_base64(base64_text));
    if (!is_utf8(bytes)) {
        return fail("The text `" + std::string(base64_text) +
                    "` could not be decoded as UTF-8 text: check that it is valid base64. The "
                    "signature must be the content of the package's `.sig` file, given as a "
                    "string.");
    }
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

Result<void> check_package_signature(std::span<const unsigned char> package,
                                     std::string_view signature_base64,
                                     std::string_view public_key_base64) {
    CPT_TRY(const auto key_text, decode_minisign_text(public_key_base64));
    CPT_TRY(const auto key, parse_minisign_public_key(key_text));

    CPT_TRY(const auto signature_text, decode_minisign_text(signature_base64));
    CPT_TRY(const auto signature, parse_minisign_signature(signature_text));

    return verify_minisign(package, key, signature);
}

}  // namespace cpt::updates
