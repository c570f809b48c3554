// corvane::Error and corvane::Result<T>: how every fallible operation reports its outcome.
#pragma once

#include <cstdint>
#include <ostream>
#include <source_location>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include <fmt/format.h>

namespace corvane {

struct Error {
  // Only the pointer is stored, so the text must outlive the error and its copies, as a string
  // literal does.
  const char *category = nullptr;
  std::string message;
  std::error_code system_error;
  // 0 stands for no code and is left out of the text.
  int32_t code = 0;
  std::string reason;
  std::source_location location = std::source_location::current();

  Error() = default;

  // The default argument is evaluated where the constructor is called, so `location` names the
  // place that made the error.
  Error(const char *category_, std::string message_,
        std::source_location loc = std::source_location::current())
      : category(category_), message(std::move(message_)), location(loc) {}

  Error(const char *category_, std::string message_, int32_t code_,
        std::source_location loc = std::source_location::current())
      : category(category_), message(std::move(message_)), code(code_), location(loc) {}

  Error(const char *category_, std::string message_, int32_t code_, std::string reason_,
        std::source_location loc = std::source_location::current())
      : category(category_), message(std::move(message_)), code(code_),
        reason(std::move(reason_)), location(loc) {}

  Error(const char *category_, std::string message_, std::error_code system_error_,
        std::source_location loc = std::source_location::current())
      : category(category_), message(std::move(message_)), system_error(system_error_),
        location(loc) {}

  // Category "io", code 5 and message "read failed" give "Error{io, code=5, read failed}". The
  // location is not part of the text.
  std::string to_string() const {
    std::string s = "Error{";
    if (category) s += category;
    if (code != 0) s += ", code=" + std::to_string(code);
    if (system_error.value() != 0)
      s += ", system_error=" + std::to_string(system_error.value()) + ":" + system_error.message();
    if (!message.empty()) s += ", " + message;
    if (!reason.empty()) s += ", reason=" + reason;
    s += "}";
    return s;
  }
};

inline std::ostream &operator<<(std::ostream &os, const Error &e) { return os << e.to_string(); }

// Stands in as the value of Result<void>, since a variant cannot hold void.
struct Empty {
  bool operator==(const Empty &) const = default;
};

// Alternative 0 is the value, alternative 1 the Error. A result must be looked at.
template <typename T>
class [[nodiscard]] Result : public std::variant<T, Error> {
 public:
  using Base = std::variant<T, Error>;
  using Base::Base;
  using Base::operator=;

  // Both tests are false if an assignment threw and left the variant without a value.
  bool has_value() const { return this->index() == 0; }
  bool is_error() const { return this->index() == 1; }
  explicit operator bool() const { return has_value(); }

  // Throws std::bad_variant_access when the result holds an Error, so check has_value() first;
  // error() does the same on a success.
  T &value() & { return std::get<0>(*this); }
  const T &value() const & { return std::get<0>(*this); }
  // On a temporary or moved result the value can be moved out, which move-only types need. The
  // reference points into the result and must not outlive it.
  T &&value() && { return std::get<0>(std::move(*this)); }
  Error &error() & { return std::get<1>(*this); }
  const Error &error() const & { return std::get<1>(*this); }
  Error &&error() && { return std::get<1>(std::move(*this)); }
};

template <>
class [[nodiscard]] Result<void> : public std::variant<Empty, Error> {
 public:
  using Base = std::variant<Empty, Error>;
  using Base::Base;
  using Base::operator=;
  // Default construction means success, so `return {};` reports it.
  Result() : Base(Empty{}) {}

  bool has_value() const { return index() == 0; }
  bool is_error() const { return index() == 1; }
  explicit operator bool() const { return has_value(); }

  Error &error() & { return std::get<1>(*this); }
  const Error &error() const & { return std::get<1>(*this); }
};

}  // namespace corvane

// Parsing is inherited from the string formatter, so width and alignment apply to the whole text.
template <>
struct fmt::formatter<corvane::Error> : fmt::formatter<std::string> {
  template <typename Ctx>
  auto format(const corvane::Error &e, Ctx &ctx) const {
    return fmt::formatter<std::string>::format(e.to_string(), ctx);
  }
};
