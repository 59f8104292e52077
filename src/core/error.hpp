#pragma once
// The project's error value: a failure with a context text and an optional cause.
//
// `text()` is the outermost context ("failed to open SQLite DB at /x/velto.db");
// `full_text()` joins the whole chain ("...: unable to open database file").

#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace velto {

class Error {
 public:
  Error() = default;
  explicit Error(std::string context) : context_(std::move(context)) {}
  Error(std::string context, Error cause)
      : context_(std::move(context)), cause_(std::make_shared<const Error>(std::move(cause))) {}

  // The context text alone.
  const std::string& text() const { return context_; }
  // The context followed by every cause, separated by ": ".
  std::string full_text() const {
    std::string out = context_;
    for (const Error* c = cause_.get(); c != nullptr; c = c->cause_.get()) {
      out += ": ";
      out += c->context_;
    }
    return out;
  }
  const Error* cause() const { return cause_.get(); }

  // Wraps this error under a new context text.
  Error wrap(std::string context) const& { return Error(std::move(context), *this); }
  Error wrap(std::string context) && { return Error(std::move(context), std::move(*this)); }

 private:
  std::string context_;
  std::shared_ptr<const Error> cause_;
};

template <class T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string context) { return std::unexpected(Error(std::move(context))); }
inline std::unexpected<Error> fail(std::string context, Error cause) {
  return std::unexpected(Error(std::move(context), std::move(cause)));
}

}  // namespace velto
