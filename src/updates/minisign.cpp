/*
 * Parses the text of minisign public key and signature files into fixed-size byte fields and
 * checks a signature with libsodium's Ed25519. Each parser splits the text into lines,
 * base64-decodes the lines it needs, requires each to have its exact byte length and reads a
 * two-byte algorithm tag before copying out the key identifier and the key or signature.
 * verify_minisign takes one parsed key and one parsed signature. It compares their key
 * identifiers, verifies the data (or its BLAKE2b-512 digest when prehashed), then verifies the
 * global signature over the data signature followed by the trusted comment.
 */
#include "updates/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "text/ascii_text.h"
#include "updates/base64.h"

namespace cpt::updates {
namespace {

constexpr char kInvalidEncoding[] = "Invalid encoding in minisign data";
constexpr char kVerificationFailed[] = "The signature verification failed";
constexpr char kTrustedCommentPrefix[] = "trusted comment: ";
constexpr std::string_view kLegacyAlgorithm = "Ed";
constexpr std::string_view kPrehashedAlgorithm = "ED";

// The files' lines end in "\n", optionally preceded by "\r".
std::vector<std::string_view> split_lines(std::string_view text) {
    // A final line without "\n" is kept, but a trailing "\n" adds no empty line: "a\r\nb\n" gives
    // "a" and "b".
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Surrounding white space is trimmed before decoding. A line that decodes to any length other than
// `size` is invalid, which lets callers index the bytes without further checks.
std::optional<std::vector<unsigned char>> decode_field(std::string_view line, size_t size) {
    auto bytes = decode_base64(text::trim_ascii_white_space(line));
    if (!bytes || bytes->size() != size) return std::nullopt;
    return std::move(bytes).value();
}

template <size_t N>
void copy_into(std::array<unsigned char, N>& target, const unsigned char* source) {
    std::copy(source, source + N, target.begin());
}

std::string_view algorithm_of(const std::vector<unsigned char>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), 2};
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
    const auto lines = split_lines(file_text);
    if (lines.size() < 2) return fail(kInvalidEncoding);
    // The second line must hold 42 bytes: the algorithm tag, an 8-byte key identifier at offset 2
    // and the 32-byte key at offset 10. The first line is never read.
    const auto bytes = decode_field(lines[1], 2 + 8 + 32);
    if (!bytes) return fail(kInvalidEncoding);
    if (algorithm_of(*bytes) != kLegacyAlgorithm) return fail("Unexpected signature algorithm");
    MinisignPublicKey key;
    copy_into(key.key_id, bytes->data() + 2);
    copy_into(key.key, bytes->data() + 10);
    return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
    const auto lines = split_lines(file_text);
    if (lines.size() < 4) return fail(kInvalidEncoding);
    const auto signature_bytes = decode_field(lines[1], 2 + 8 + 64);
    if (!signature_bytes) return fail(kInvalidEncoding);
    if (!lines[2].starts_with(kTrustedCommentPrefix)) return fail(kInvalidEncoding);
    const auto global_bytes = decode_field(lines[3], 64);
    if (!global_bytes) return fail(kInvalidEncoding);

    MinisignSignature signature;
    const std::string_view algorithm = algorithm_of(*signature_bytes);
    if (algorithm == kPrehashedAlgorithm) {
        signature.prehashed = true;
    } else if (algorithm == kLegacyAlgorithm) {
        signature.prehashed = false;
    } else {
        return fail("This signature algorithm is not supported by this implementation");
    }
    copy_into(signature.key_id, signature_bytes->data() + 2);
    copy_into(signature.signature, signature_bytes->data() + 10);
    signature.trusted_comment = lines[2].substr(std::string_view(kTrustedCommentPrefix).size());
    copy_into(signature.global_signature, global_bytes->data());
    return signature;
}

Result<void> verify_minisign(std::span<const unsigned char> data, const MinisignPublicKey& key,
                             const MinisignSignature& signature) {
    if (sodium_init() < 0) return fail("The cryptography library could not be initialised");
    // A different key is reported before any signature work, so the caller can tell a wrong key
    // from a bad signature.
    if (key.key_id != signature.key_id) {
        return fail("The signature was created with a different key than the one provided");
    }

    int data_status = 0;
    if (signature.prehashed) {
        // When prehashed, the Ed25519 signature covers the 64-byte unkeyed BLAKE2b digest of the
        // data rather than the data itself.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
        data_status = crypto_sign_verify_detached(signature.signature.data(), digest.data(),
                                                  digest.size(), key.key.data());
    } else {
        data_status = crypto_sign_verify_detached(signature.signature.data(), data.data(),
                                                  data.size(), key.key.data());
    }
    if (data_status != 0) return fail(kVerificationFailed);

    // The global signature covers the 64 signature bytes followed by the comment's bytes, so
    // changing the comment fails this check even when the data check passed.
    std::vector<unsigned char> signed_by_global(signature.signature.begin(),
                                                signature.signature.end());
    signed_by_global.insert(signed_by_global.end(), signature.trusted_comment.begin(),
                            signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), signed_by_global.data(),
                                    signed_by_global.size(), key.key.data()) != 0) {
        return fail(kVerificationFailed);
    }
    return success();
}

}  // namespace cpt::updates
