// Errors as values.
//
// Every component reports failure by returning a base::Error (or a
// base::Result<T> holding one); nothing below the command line prints,
// exits or lets an exception escape. An Error is a message plus an optional
// wrapped cause, so a failure deep in a loader reads like
//
//   reading chapter JSON: paragraph 3: span [9, 4] is reversed
//
// where each layer added its own "doing what: " prefix with Errorf and "%w".
//
// Fixed conditions that callers must recognise are named values, declared
// once and tested through any amount of wrapping with Is():
//
//   inline const base::Error ErrFindEmpty = base::Error::New("find is empty");
//   ...
//   if (err.Is(ErrFindEmpty)) ...
//
// A default-constructed Error means "no error"; `if (err)` is true when
// there is one. Errors are cheap to copy (a shared pointer).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace base {

class [[nodiscard]] Error {
 public:
  // No error.
  Error() = default;

  // A new error with its own identity: two calls with the same text make two
  // different errors as far as Is() is concerned.
  static Error New(std::string message);

  // An error whose message is `message` (usually "context: " + cause's
  // message) and whose cause is `cause`. Is() looks through it.
  static Error Wrap(std::string message, Error cause);

  explicit operator bool() const { return data_ != nullptr; }
  bool ok() const { return data_ == nullptr; }

  // The whole message, causes included. Empty when there is no error.
  const std::string& message() const;

  // The wrapped cause, or no error.
  Error cause() const;

  // True when this error or any error in its chain of causes is `target`
  // (the same value, not merely the same text).
  bool Is(const Error& target) const;

  // Discards the error deliberately; says so at the call site.
  void Ignore() const {}

 private:
  struct Data {
    std::string message;
    std::shared_ptr<const Data> cause;
  };
  explicit Error(std::shared_ptr<const Data> d) : data_(std::move(d)) {}
  std::shared_ptr<const Data> data_;
};

// A value or the error that prevented it.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Error err) : v_(std::move(err)) {}  // NOLINT: implicit on purpose

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only valid when ok().
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // No error when ok().
  Error error() const { return ok() ? Error() : std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace base
