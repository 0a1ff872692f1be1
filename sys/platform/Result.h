// The answer of a call of the OS layer that gives a value: the value, or the
// system's reason why there is none.
#pragma once

#include <optional>
#include <system_error>
#include <utility>

namespace nirvok::platform {

// Stops the program with a message: a value was read from a Result that
// holds an error, which is a fault of the caller, never of the system.
[[noreturn]] void readOfFailedResult(const std::error_code& error);

// Either a value or an error, never both. The value can be read only when
// there is one: reading it from a Result that holds an error stops the
// program loudly instead of answering a made-up value. T may be move-only.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is an answer
    // An empty error_code would be an answer without a value: it is taken as
    // EINVAL so that the mistake shows rather than a value that is not there.
    Result(std::error_code error)  // NOLINT: so is an error
        : error_(error ? error : std::make_error_code(std::errc::invalid_argument)) {}

    explicit operator bool() const { return value_.has_value(); }
    bool ok() const { return value_.has_value(); }
    // The reason there is no value; empty when there is one.
    std::error_code error() const { return error_; }

    const T& value() const& { return checked(); }
    T& value() & { return checked(); }
    T&& value() && { return std::move(checked()); }
    const T& operator*() const& { return checked(); }
    T& operator*() & { return checked(); }
    T&& operator*() && { return std::move(checked()); }
    const T* operator->() const { return &checked(); }
    T* operator->() { return &checked(); }
    T value_or(T fallback) const& { return value_ ? *value_ : std::move(fallback); }

    friend bool operator==(const Result& a, const T& b) { return a.value_ && *a.value_ == b; }
    friend bool operator==(const Result& a, const Result& b) {
        return a.error_ == b.error_ && (a.error_ || *a.value_ == *b.value_);
    }

private:
    const T& checked() const {
        if (!value_) {
            readOfFailedResult(error_);
        }
        return *value_;
    }
    T& checked() {
        if (!value_) {
            readOfFailedResult(error_);
        }
        return *value_;
    }

    std::optional<T> value_;
    std::error_code error_;
};

}  // namespace nirvok::platform
