/*
 * Accumulates bytes across calls in partial_ until a NUL ends a message; an oversized message sets
 * skipping_, which discards its remaining bytes up to the next NUL and counts it once in dropped_.
 */
#include "platform/chromium/message_framer.h"

namespace cpt::platform::chromium {

std::vector<std::string> MessageFramer::feed(std::string_view bytes) {
    std::vector<std::string> messages;
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\0');
        std::string_view piece = bytes.substr(0, end);
        if (!skipping_) {
            // With a cap of 10, 6 bytes held and 5 more arriving, 11 exceeds 10 and the message is
            // dropped; exactly 10 bytes would pass.
            if (partial_.size() + piece.size() > max_) {
                partial_.clear();
                partial_.shrink_to_fit();
                skipping_ = true;
                ++dropped_;
            } else {
                partial_.append(piece);
            }
        }
        if (end == std::string_view::npos) break;
        if (!skipping_) messages.push_back(std::move(partial_));
        partial_.clear();
        skipping_ = false;
        bytes.remove_prefix(end + 1);
    }
    return messages;
}

}  // namespace cpt::platform::chromium
