/*
 * Checks check_package_signature against real minisign output. The suite creates two key pairs and
 * one package once, signs the package with the release key in both the prehashed and the legacy
 * form, and shares the results through static members. Each test hands check a package, a base64
 * signature text and a base64 public key text, which defaults to the release key, and then
 * compares the returned error text. edited and with_algorithm build damaged signatures or keys
 * from the good ones: they decode the base64, change lines or leading bytes, and encode the result
 * again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

#include "package_fixtures.h"
#include "updates/base64.h"
#include "updates/minisign_check.h"

namespace cpt::updates {
namespace {

using testing::base64_of;
using testing::bytes_of;

// Every change to the signed content must produce this message, whichever signature form is used.
constexpr char kVerificationFailed[] = "The signature verification failed";

// One package signed by the `minisign` command with one key, in both signature forms, and a
// second key that did not sign it.
class MinisignTest : public ::testing::Test {
  protected:
    // Runs once for the whole suite, so minisign is called only twice to make keys and twice to
    // sign, and every test reads the same package and signature texts.
    static void SetUpTestSuite() {
        folder_ = new testing::TempFolder();
        release_key_ = testing::make_signing_key(folder_->path(), "release");
        other_key_ = testing::make_signing_key(folder_->path(), "other");
        // Over 70000 bytes of filler followed by a short tail of other bytes, so the first, middle
        // and last positions flipped by RefusesAPackageChangedAnywhere lie far apart.
        package_ = std::string(70000, 'p') + "\x1f\x8b binary \x00\xff tail";
        testing::write_file(*folder_ / "package.tar.gz", package_);
        prehashed_ = testing::sign_file(release_key_, *folder_ / "package.tar.gz");
        // Both calls write the same .minisig path, but the prehashed text is already read into
        // prehashed_ before the legacy call overwrites the file.
        legacy_ = testing::sign_file(release_key_, *folder_ / "package.tar.gz", true);
    }
    // Deleting the folder removes the key and signature files, while the static strings keep their
    // texts.
    static void TearDownTestSuite() { delete folder_; }

    // Passes the package as a byte view of the given string, which stays alive for the whole call.
    static Result<void> check(const std::string& package, const std::string& signature,
                              const std::string& key = release_key_.public_base64) {
        return check_package_signature(bytes_of(package), signature, key);
    }

    // Decodes base64 minisign text, lets `change` edit its lines, and encodes it again.
    template <typename Change>
    static std::string edited(const std::string& base64_text, Change change) {
        // Assumes the text decodes; callers pass only texts made by minisign or by base64_of.
        const auto decoded = decode_base64(base64_text);
        std::vector<std::string> lines;
        std::istringstream in(std::string(decoded->begin(), decoded->end()));
        // Lines come back without their newline; for a signature they are, in order, the untrusted
        // comment, the signature, the trusted comment and the global signature.
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        change(lines);
        std::string text;
        // One newline goes after each line, so a text that ended in a newline keeps the same
        // layout when change leaves the lines alone.
        for (const auto& line : lines) text += line + "\n";
        return base64_of(text);
    }

    // Replaces the first two bytes (the algorithm) of the base64 field on one line.
    static std::string with_algorithm(const std::string& field, std::string_view algorithm) {
        // Only the first two decoded bytes change and everything after them stays as minisign
        // wrote it; algorithm must be two bytes long to keep the length, as both callers pass.
        auto bytes = decode_base64(field);
        std::string raw(bytes->begin(), bytes->end());
        raw.replace(0, 2, algorithm);
        return base64_of(raw);
    }

    // Inline statics give one shared instance per test program; folder_ is created and deleted by
    // the suite setup and teardown.
    static inline testing::TempFolder* folder_ = nullptr;
    static inline testing::SigningKey release_key_;
    static inline testing::SigningKey other_key_;
    static inline std::string package_;
    static inline std::string prehashed_;
    static inline std::string legacy_;
};

TEST_F(MinisignTest, AcceptsThePackageAsSignedInBothForms) {
    // Pointers let one loop cover both shared signature strings without copying them.
    for (const auto* signature : {&prehashed_, &legacy_}) {
        const auto outcome = check(package_, *signature);
        EXPECT_TRUE(outcome.ok()) << outcome.error();
    }
}

TEST_F(MinisignTest, RefusesASignatureMadeWithAnotherKey) {
    for (const auto* signature : {&prehashed_, &legacy_}) {
        // Both forms must report the key mismatch itself, not the generic verification failure.
        const auto outcome = check(package_, *signature, other_key_.public_base64);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(),
                  "The signature was created with a different key than the one provided");
    }
}

TEST_F(MinisignTest, RefusesAPackageChangedAnywhere) {
    // Flips the lowest bit at the first, middle and last byte; for example, 'p' (0x70) becomes 'q'
    // (0x71) at position 0.
    for (const size_t position : {size_t{0}, package_.size() / 2, package_.size() - 1}) {
        std::string changed = package_;
        changed[position] ^= 0x01;
        for (const auto* signature : {&prehashed_, &legacy_}) {
            const auto outcome = check(changed, *signature);
            ASSERT_FALSE(outcome.ok()) << position;
            EXPECT_EQ(outcome.error(), kVerificationFailed) << position;
        }
    }
    // Dropping the final byte must fail with the same message; only the prehashed form is tried
    // here.
    const auto truncated = check(package_.substr(0, package_.size() - 1), prehashed_);
    EXPECT_EQ(truncated.error(), kVerificationFailed);
}

TEST_F(MinisignTest, RefusesAChangedTrustedComment) {
    const auto signature = edited(prehashed_, [](auto& lines) { lines[2] += " (edited)"; });
    const auto outcome = check(package_, signature);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), kVerificationFailed);
}

TEST_F(MinisignTest, NamesUnknownAlgorithms) {
    // Puts a two-byte algorithm tag the checker does not know in front of the signature line.
    const auto signature =
        edited(prehashed_, [](auto& lines) { lines[1] = with_algorithm(lines[1], "Ex"); });
    EXPECT_EQ(check(package_, signature).error(),
              "This signature algorithm is not supported by this implementation");

    // This time the key's tag is changed, and the test expects a different message than for an
    // unknown signature tag.
    const auto key = edited(release_key_.public_base64,
                            [](auto& lines) { lines[1] = with_algorithm(lines[1], "ED"); });
    EXPECT_EQ(check(package_, prehashed_, key).error(), "Unexpected signature algorithm");
}

TEST_F(MinisignTest, RefusesMalformedSignatureFiles) {
    // Each damage is applied to the decoded lines and then encoded again, so the outer base64
    // still decodes and only the inner layout breaks; 40 base64 characters decode to 30 bytes, and
    // the global signature gets 63 bytes, one short of 64.
    const std::vector<std::pair<const char*, std::function<void(std::vector<std::string>&)>>>
        damages = {
            {"missing global signature", [](auto& lines) { lines.pop_back(); }},
            {"signature not base64", [](auto& lines) { lines[1] = "not base64!"; }},
            {"signature too short", [](auto& lines) { lines[1] = lines[1].substr(0, 40); }},
            {"trusted comment unmarked", [](auto& lines) { lines[2] = "comment: release"; }},
            {"global signature too short",
             [](auto& lines) { lines[3] = base64_of(std::string(63, 'g')); }},
        };
    for (const auto& [name, damage] : damages) {
        const auto outcome = check(package_, edited(prehashed_, damage));
        ASSERT_FALSE(outcome.ok()) << name;
        EXPECT_EQ(outcome.error(), "Invalid encoding in minisign data") << name;
    }
    // A public key text with its last line removed is refused with the same encoding message.
    const auto key = edited(release_key_.public_base64, [](auto& lines) { lines.pop_back(); });
    EXPECT_EQ(check(package_, prehashed_, key).error(), "Invalid encoding in minisign data");
}

TEST_F(MinisignTest, ReportsTheBase64DecoderForUndecodableTexts) {
    // The decoder's own wording is passed through: '%' is symbol 37 at offset 3, and "AAA" has
    // three characters, which is not a multiple of four.
    EXPECT_EQ(check(package_, "abc%def=").error(), "Invalid symbol 37, offset 3.");
    EXPECT_EQ(check(package_, prehashed_, "AAA").error(), "Invalid padding.");
}

TEST_F(MinisignTest, ExplainsTextsThatDecodeToNonUtf8Bytes) {
    // Valid base64 whose decoded bytes include 0xff and 0xfe, which never occur in UTF-8; it is
    // tried once as the signature and once as the key.
    const std::string not_text = base64_of("untrusted comment: \xff\xfe\n");
    for (const auto& [signature, key] :
         {std::pair{not_text, release_key_.public_base64}, std::pair{prehashed_, not_text}}) {
        const auto outcome = check(package_, signature, key);
        ASSERT_FALSE(outcome.ok());
        // The message quotes the base64 text as it was given, not the decoded bytes.
        EXPECT_EQ(outcome.error(),
                  "The text `" + not_text +
                      "` could not be decoded as UTF-8 text: check that it is valid base64. The "
                      "signature must be the content of the package's `.sig` file, given as a "
                      "string.");
    }
}

}  // namespace
}  // namespace cpt::updates
