#include "updates/base64.h"

#include <sodium.h>

#include <algorithm>
#include <string>

namespace cpt::updates {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// libsodium reports only that decoding failed and where it stopped; the reader of a log line
// wants to know which character is wrong.
std::string describe_failure(std::string_view text, size_t stop) {
    if (stop < text.size() && text[stop] != '=') {
        return "Invalid symbol " + std::to_string(static_cast<unsigned char>(text[stop])) +
               ", offset " + std::to_string(stop) + ".";
    }
    // libsodium may stop after the padding it read, so the symbols are counted apart.
    const size_t symbols = std::min(text.find_first_not_of(kAlphabet), text.size());
    const size_t leftover_symbols = symbols % 4;
    if (leftover_symbols == 1) return "Invalid input length.";
    if (leftover_symbols != 0) {
        const char last = text[symbols - 1];
        const auto value = static_cast<unsigned>(std::string_view(kAlphabet).find(last));
        const unsigned unused_bits_mask = leftover_symbols == 2 ? 0x0F : 0x03;
        if ((value & unused_bits_mask) != 0) {
            return "Invalid last symbol " + std::to_string(static_cast<unsigned char>(last)) +
                   ", offset " + std::to_string(symbols - 1) + ".";
        }
    }
    return "Invalid padding.";
}

}  // namespace

Result<std::vector<unsigned char>> decode_base64(std::string_view text) {
    if (sodium_init() < 0) return fail("The cryptography library could not be initialised");
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
    size_t length = 0;
    const char* end = nullptr;
    const int status = sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(),
                                         nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL);
    const size_t stop = static_cast<size_t>(end - text.data());
    if (status != 0 || stop != text.size()) return fail(describe_failure(text, stop));
    bytes.resize(length);
    return bytes;
}

}  // namespace cpt::updates
