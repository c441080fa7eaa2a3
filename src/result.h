#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace cpt {

// A failure carried as a value: the plain-text message is what callers log or hand to the page.
struct Error {
    std::string message;
};

inline Error fail(std::string message) {
    return Error{std::move(message)};
}

template <typename T = void>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { return std::get<1>(state_).message; }

  private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error.message)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return *error_; }

  private:
    std::optional<std::string> error_;
};

inline Result<void> success() {
    return {};
}

// Propagation, the one spelling of "on failure, fail the same way": the calling function
// returns the failed result's error at once, and otherwise goes on with its value.
//
//     CPT_TRY(auto manifest, read_manifest(text));  // manifest is the value, not a Result
//     CPT_TRY(record.year, read_year(reader));      // or an assignment to what exists
//     CPT_TRY_VOID(write_file(path, manifest.text));
//
// The result is held in a temporary named uniquely per use, so one function may try many times.
#define CPT_TRY(declaration, ...) \
    CPT_TRY_WITH_NAME(declaration, CPT_TRY_UNIQUE_NAME(__COUNTER__), __VA_ARGS__)
#define CPT_TRY_VOID(...)                                              \
    do {                                                               \
        if (auto cpt_try_result = (__VA_ARGS__); !cpt_try_result.ok()) \
            return ::cpt::Error{cpt_try_result.error()};               \
    } while (false)

#define CPT_TRY_WITH_NAME(declaration, name, ...)      \
    auto name = (__VA_ARGS__);                         \
    if (!name.ok()) return ::cpt::Error{name.error()}; \
    declaration = std::move(name).value()
#define CPT_TRY_UNIQUE_NAME(counter) CPT_TRY_JOIN(cpt_try_result_, counter)
#define CPT_TRY_JOIN(prefix, counter) prefix##counter

}  // namespace cpt
