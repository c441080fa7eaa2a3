#pragma once

#include <chrono>
#include <thread>

namespace cpt::e2e {

// Patience for anything the shell does in response to a test: the tests share a small machine
// with parallel builds, so the limits are generous and never part of what is tested.
inline constexpr std::chrono::seconds kPatience{60};

// Polls `condition` until it holds or `limit` passes; answers whether it held.
template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit = kPatience) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace cpt::e2e
