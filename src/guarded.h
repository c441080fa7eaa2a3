#pragma once

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "result.h"

namespace cpt {

// A value behind its own lock. A holder that fails (throws) while holding the lock poisons it
// for good: from then on every access fails with `poisoned_message` instead of handing out a
// value that may be half-written.
template <typename T>
class Guarded {
  public:
    Guarded(T value, std::string poisoned_message)
        : value_(std::move(value)), poisoned_message_(std::move(poisoned_message)) {}

    // What `read` makes of the value, under the lock.
    template <typename Read>
    auto read(Read read) const -> Result<decltype(read(std::declval<const T&>()))> {
        std::lock_guard lock(mutex_);
        if (poisoned_) return fail(poisoned_message_);
        PoisonOnUnwind guard(poisoned_);
        return read(value_);
    }

    Result<void> store(T value) {
        std::lock_guard lock(mutex_);
        if (poisoned_) return fail(poisoned_message_);
        PoisonOnUnwind guard(poisoned_);
        value_ = std::move(value);
        return success();
    }

    // The value, or `fallback` when the lock is poisoned.
    T load_or(T fallback) const {
        auto value = read([](const T& current) { return current; });
        return value ? std::move(*value) : std::move(fallback);
    }

    void poison_for_testing() {
        std::lock_guard lock(mutex_);
        poisoned_ = true;
    }

  private:
    // Marks the lock poisoned when the holder's scope is left by an exception.
    class PoisonOnUnwind {
      public:
        explicit PoisonOnUnwind(bool& poisoned)
            : poisoned_(poisoned), exceptions_at_entry_(std::uncaught_exceptions()) {}
        ~PoisonOnUnwind() {
            if (std::uncaught_exceptions() > exceptions_at_entry_) poisoned_ = true;
        }

      private:
        bool& poisoned_;
        int exceptions_at_entry_;
    };

    mutable std::mutex mutex_;
    mutable bool poisoned_ = false;
    T value_;
    std::string poisoned_message_;
};

}  // namespace cpt
