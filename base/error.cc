/*
 * Builds errors as immutable shared nodes linked to their causes, so copies of an Error share one
 * node and its address serves as the identity.
 */
#include "base/error.h"

namespace base {

Error Error::New(std::string message) {
  return Error(std::make_shared<const Data>(Data{std::move(message), nullptr}));
}

Error Error::Wrap(std::string message, Error cause) {
  return Error(std::make_shared<const Data>(Data{std::move(message), std::move(cause.data_)}));
}

const std::string& Error::message() const {
  static const std::string kEmpty;
  return data_ ? data_->message : kEmpty;
}

Error Error::cause() const { return data_ ? Error(data_->cause) : Error(); }

bool Error::Is(const Error& target) const {
  // "No error" matches only another "no error", not the end of a chain.
  if (!target.data_) return !data_;
  for (const Data* d = data_.get(); d; d = d->cause.get()) {
    if (d == target.data_.get()) return true;
  }
  return false;
}

}  // namespace base
