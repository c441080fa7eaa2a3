/*
 * Tests the page served when the app starts offline. The packaged page text must equal the source
 * page with a nonce placeholder on its style tag. Each response must swap that placeholder for a
 * new decimal nonce, and the same nonce must appear in the style-src directive of the response's
 * policy. The inline script must hash to the source expression the policy lists. Every request
 * path gets the same page, apart from its nonce.
 */
#include "startup/offline_page.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <regex>

#include "config/bundle_config.h"
#include "support/scratch_folder.h"

namespace cpt::startup {
namespace {

// The script-src source expression the policy must carry. InlineScriptHashesToTheRecordedSource
// checks that the served script hashes to this same digest, so an edit to the page's script means
// updating both.
constexpr std::string_view kScriptSource = "'sha256-elxLnyiV6FDG6NJ/Dro4yb+dxIawjGwiJtoBxeoUkro='";

// Returns the digits of the first nonced style tag, or an empty string when there is none. A nonce
// with any non-digit does not match, so callers also see empty.
std::string style_nonce(const std::string& body) {
    std::smatch match;
    if (!std::regex_search(body, match, std::regex("<style nonce=\"([0-9]+)\">"))) return "";
    return match[1];
}

// Returns the first directive that starts with `name` and a space, up to but not including the
// next ';'. For the last directive, find gives npos and substr takes the rest; for example, "a x;
// style-src 'nonce-7'" with "style-src" gives "style-src 'nonce-7'".
std::string directive(const std::string& policy, const std::string& name) {
    std::size_t at = policy.find(name + " ");
    if (at == std::string::npos) return "";
    return policy.substr(at, policy.find(';', at) - at);
}

TEST(OfflinePage, PackagedPageIsTheSourcePageWithANoncePlaceholderOnItsStyle) {
    auto packaged = embedded_page_text();
    ASSERT_TRUE(packaged) << packaged.error();
    std::string source = testing::read_file(CPT_SOURCE_DIR "/dist/index.html");
    ASSERT_NE(source.find("<style>"), std::string::npos);
    // 7 is the length of "<style>". Only the first style tag is rewritten, which matches the
    // packaged page having a single placeholder.
    source.replace(source.find("<style>"), 7, "<style nonce=\"__CPT_STYLE_NONCE__\">");
    EXPECT_EQ(*packaged, source);
}

TEST(OfflinePage, InlineScriptHashesToTheRecordedSource) {
    std::string body = serve_offline_page("/index.html").body;
    // 8 skips the "<script>" tag itself. The slice holds the exact bytes between the tags, tabs
    // and newlines included, because the hash depends on every byte.
    std::size_t start = body.find("<script>") + 8;
    std::string script = body.substr(start, body.find("</script>") - start);
    EXPECT_EQ(script,
              "\n\t\t\tdocument.getElementById('retry')?.addEventListener('click', () => {\n"
              "\t\t\t\tlocation.reload();\n\t\t\t});\n\t\t");
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(script.data()),
                       script.size());
    // The original base64 variant keeps padding, and the 32-byte digest encodes to 44 characters.
    // 64 bytes leaves room for those and the terminator.
    char base64[64];
    sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    EXPECT_EQ(std::string(base64), "elxLnyiV6FDG6NJ/Dro4yb+dxIawjGwiJtoBxeoUkro=");
}

TEST(OfflinePage, EachResponseHasAFreshNonceMatchingItsPolicy) {
    auto first = serve_offline_page("/index.html");
    auto second = serve_offline_page("/index.html");
    for (const auto* response : {&first, &second}) {
        EXPECT_EQ(response->mime_type, "text/html");
        std::string nonce = style_nonce(response->body);
        ASSERT_FALSE(nonce.empty()) << response->body;
        // The placeholder must be fully replaced, not just given a nonce beside it.
        EXPECT_EQ(response->body.find("__CPT_STYLE_NONCE__"), std::string::npos);
        EXPECT_EQ(directive(response->content_security_policy, "style-src"),
                  "style-src 'self' https: 'unsafe-inline' 'nonce-" + nonce + "'");
        EXPECT_EQ(directive(response->content_security_policy, "script-src"),
                  "script-src 'self' https: 'unsafe-inline' 'unsafe-eval' 'wasm-unsafe-eval' " +
                      std::string(kScriptSource));
    }
    EXPECT_NE(style_nonce(first.body), style_nonce(second.body));
}

TEST(OfflinePage, AnyPathGetsTheSamePage) {
    auto page = serve_offline_page("/index.html");
    // Includes the root, a missing file, a nested path with a query and the empty path.
    for (std::string path : {"/", "/missing.js", "/deep/path?x=1", ""}) {
        auto other = serve_offline_page(path);
        // Each response carries its own nonce, so the other body's nonce is swapped for the page's
        // before comparing the whole text.
        std::string tag = "<style nonce=\"" + style_nonce(other.body);
        std::string normalised = other.body;
        normalised.replace(normalised.find(tag), tag.size(),
                           "<style nonce=\"" + style_nonce(page.body));
        EXPECT_EQ(normalised, page.body) << path;
        EXPECT_EQ(other.mime_type, "text/html");
    }
}

TEST(OfflinePage, PolicyAddsOnlyTheNonceAndTheScriptHash) {
    // The expected text keeps every directive of the bundled policy in order. It appends the nonce
    // to the end of style-src and the hash to the end of script-src.
    std::string policy = page_policy(config::bundle_config().csp, "42", kScriptSource);
    EXPECT_EQ(policy,
              "default-src 'self' https: data: blob: media:; connect-src https: wss:; img-src "
              "https: data: blob:; script-src 'self' https: 'unsafe-inline' 'unsafe-eval' "
              "'wasm-unsafe-eval' 'sha256-elxLnyiV6FDG6NJ/Dro4yb+dxIawjGwiJtoBxeoUkro='; "
              "style-src 'self' https: 'unsafe-inline' 'nonce-42'; font-src 'self' https: data:; "
              "frame-src https:; media-src 'self' https: blob: mediastream:; worker-src 'self' "
              "blob:");
    // When the base policy has neither directive, style-src and then script-src are appended as
    // new directives, each holding only the added source.
    EXPECT_EQ(page_policy("default-src 'self'", "7", "'sha256-x'"),
              "default-src 'self'; style-src 'nonce-7'; script-src 'sha256-x'");
}

TEST(OfflinePage, NonceIsA64BitDecimalNumber) {
    std::string nonce = fresh_nonce();
    // At most 20 digits, because the largest 64-bit unsigned value, 18446744073709551615, has 20.
    // stoull throws out_of_range for anything larger, so the two checks together bound the value.
    EXPECT_TRUE(std::regex_match(nonce, std::regex("[0-9]{1,20}"))) << nonce;
    EXPECT_NO_THROW(static_cast<void>(std::stoull(nonce)));
}

}  // namespace
}  // namespace cpt::startup
