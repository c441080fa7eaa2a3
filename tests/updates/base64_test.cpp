/*
 * Tests decode_base64 through decoded_text, which turns a result into its text or into "error: "
 * plus the message, so success and failure compare as plain strings.
 */
#include "updates/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace cpt::updates {
namespace {

std::string decoded_text(std::string_view base64) {
    const auto bytes = decode_base64(base64);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "error: " + bytes.error();
}

TEST(DecodeBase64, DecodesPaddedStandardAlphabet) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9v", "foo"}, {"+/+/", "\xfb\xff\xbf"},
    };
    for (const auto& [base64, text] : cases) EXPECT_EQ(decoded_text(base64), text) << base64;
}

// Each refusal pins its exact message. The cases are missing or extra padding, non-zero leftover
// bits in the last data symbol, a lone symbol before padding, and any byte outside the standard
// alphabet, including URL-safe symbols and data after padding.
TEST(DecodeBase64, RefusesAnythingButTheCanonicalPaddedForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"Zm8", "error: Invalid padding."},
        {"Zg=", "error: Invalid padding."},
        {"Zm9v=", "error: Invalid padding."},
        {"Zh==", "error: Invalid last symbol 104, offset 1."},
        {"Zm9=", "error: Invalid last symbol 57, offset 2."},
        {"Z===", "error: Invalid input length."},
        {"Zm9v\n", "error: Invalid symbol 10, offset 4."},
        {"-_8=", "error: Invalid symbol 45, offset 0."},
        {"Zg==Zg==", "error: Invalid symbol 90, offset 4."},
    };
    for (const auto& [base64, message] : cases) EXPECT_EQ(decoded_text(base64), message) << base64;
}

}  // namespace
}  // namespace cpt::updates
