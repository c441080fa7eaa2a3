#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace cpt::updates {

// A public key file of the minisign format, as made by `minisign -G`.
struct MinisignPublicKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> key{};
};

// A signature file of the minisign format: the Ed25519 signature of the data (legacy, or of its
// BLAKE2b-512 hash when prehashed) and the global signature over it and the trusted comment.
struct MinisignSignature {
    bool prehashed = true;
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 64> signature{};
    std::string trusted_comment;
    std::array<unsigned char, 64> global_signature{};
};

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// Checks the key identifier, the signature of the data and the global signature.
Result<void> verify_minisign(std::span<const unsigned char> data, const MinisignPublicKey& key,
                             const MinisignSignature& signature);

}  // namespace cpt::updates
