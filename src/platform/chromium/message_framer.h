#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cpt::platform::chromium {

// Splits the browser's byte stream into messages: each message is one JSON text followed by a
// NUL byte. A message longer than the cap is dropped whole, up to its NUL, and counted: page
// content travels inside these messages, and nothing a page sends may take the shell's memory.
class MessageFramer {
  public:
    explicit MessageFramer(std::size_t max_message_bytes) : max_(max_message_bytes) {}

    // The messages completed by `bytes`, in order.
    std::vector<std::string> feed(std::string_view bytes);
    std::size_t dropped() const { return dropped_; }

  private:
    std::size_t max_;
    std::string partial_;
    bool skipping_ = false;
    std::size_t dropped_ = 0;
};

}  // namespace cpt::platform::chromium
