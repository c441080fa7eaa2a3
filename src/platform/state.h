/*
 * Holds at most one shared value per exact static type, keyed by type_index and guarded by a
 * mutex, so manage and get can be called from different threads. manage refuses a second value for
 * a type, and get returns null until a value is managed.
 */
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "result.h"

namespace cpt::platform {

// Shared values kept for the life of the process, one per type.
class StateRegistry {
  public:
    template <typename T>
    Result<void> manage(std::shared_ptr<T> value) {
        std::lock_guard lock(mutex_);
        // If the key is already present, emplace leaves the existing entry alone, so the first
        // value wins.
        auto [it, inserted] = values_.emplace(std::type_index(typeid(T)), std::move(value));
        if (!inserted)
            return fail(std::string("state of this type is already managed: ") + typeid(T).name());
        return success();
    }

    template <typename T>
    std::shared_ptr<T> get() const {
        std::lock_guard lock(mutex_);
        // The lookup uses exactly T, so get<Base>() after manage<Derived>() finds nothing.
        auto it = values_.find(std::type_index(typeid(T)));
        if (it == values_.end()) return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

  private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace cpt::platform
