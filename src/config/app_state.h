#pragma once

#include <string>

#include "guarded.h"
#include "result.h"

namespace cpt::config {

// The shared launch state, written once at start.
struct AppState {
    std::string app_url;  // normalised app URL text
    bool diagnostics = false;
};

inline constexpr std::string_view kStateLockPoisoned = "state lock poisoned";

// AppState behind its one lock. A holder that fails (throws) while holding the lock poisons it
// for good: readers then get "state lock poisoned" instead of a value that may be half-written.
class SharedAppState {
  public:
    explicit SharedAppState(AppState state)
        : state_(std::move(state), std::string(kStateLockPoisoned)) {}

    Result<std::string> app_url() const;
    Result<bool> diagnostics() const;

    // Test hook: makes a holder fail while holding the lock, as a failing reader would.
    void poison_for_testing();

  private:
    Guarded<AppState> state_;
};

}  // namespace cpt::config
