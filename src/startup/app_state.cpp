/*
 * Reads fields of the shared application state under its mutex, and refuses every read once a
 * reader has thrown while holding the lock.
 */
#include "startup/app_state.h"

#include <stdexcept>

namespace cpt::startup {

namespace {
// Marks the lock poisoned when the holder's scope is left by an exception.
class PoisonOnUnwind {
  public:
    explicit PoisonOnUnwind(bool& poisoned)
        : poisoned_(poisoned), exceptions_at_entry_(std::uncaught_exceptions()) {}
    ~PoisonOnUnwind() {
        // The count at entry is compared, so only an exception thrown inside this scope poisons
        // the lock, not one already in flight when the guard was made.
        if (std::uncaught_exceptions() > exceptions_at_entry_) poisoned_ = true;
    }

  private:
    bool& poisoned_;
    int exceptions_at_entry_;
};
}  // namespace

template <typename Copy>
auto SharedAppState::read(Copy copy) const
    -> Result<decltype(copy(std::declval<const AppState&>()))> {
    std::lock_guard lock(mutex_);
    if (poisoned_) return fail(std::string(kStateLockPoisoned));
    PoisonOnUnwind guard(poisoned_);
    return copy(state_);
}

Result<std::string> SharedAppState::app_url() const {
    return read([](const AppState& state) { return state.app_url; });
}

Result<bool> SharedAppState::diagnostics() const {
    return read([](const AppState& state) { return state.diagnostics; });
}

void SharedAppState::poison_for_testing() {
    // The throwing reader leaves the lock poisoned; the exception is swallowed so that only the
    // poisoned state remains.
    try {
        static_cast<void>(
            read([](const AppState&) -> bool { throw std::runtime_error("holder failed"); }));
    } catch (const std::runtime_error&) {
    }
}

}  // namespace cpt::startup
