#pragma once
// Result<T, E>: what a fallible call returns, either its value or the error that kept it from
// making one. The error is a text by default; the engine's own errors are data (error.hpp).
//
// Every call between libraries that can fail answers with a Result; exceptions stay where a
// library throws (out of memory, nlohmann's parser) and at the place that turns them into a reply.
//
// The shape is std::expected's (C++23), so that the one can replace the other: `unexpected(e)`
// makes the error side, `has_value()` / `operator bool` test, `*r`, `r->`, `value()` and `error()`
// read. Result<void, E> is success or an error.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kavranel {

// The error side of a Result, as std::unexpected.
template <class E>
class Unexpected {
 public:
  explicit Unexpected(E error) : error_(std::move(error)) {}
  const E& error() const& { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_;
};

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
  return Unexpected<std::decay_t<E>>(std::forward<E>(error));
}

template <class U>
inline constexpr bool kIsUnexpected = false;
template <class E>
inline constexpr bool kIsUnexpected<Unexpected<E>> = true;

template <class T, class E = std::string>
class [[nodiscard]] Result {
  template <class U>
  static constexpr bool kValueArgument =
      !std::is_same_v<std::remove_cvref_t<U>, Result> && !std::is_same_v<std::remove_cvref_t<U>, std::in_place_t> &&
      !kIsUnexpected<std::remove_cvref_t<U>> && std::is_constructible_v<T, U>;

 public:
  Result() requires std::is_default_constructible_v<T> : data_(std::in_place_index<0>) {}
  template <class U = T>
    requires kValueArgument<U>
  explicit(!std::is_convertible_v<U, T>) Result(U&& value) : data_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class G>
    requires std::is_constructible_v<E, const G&>
  Result(const Unexpected<G>& u) : data_(std::in_place_index<1>, u.error()) {}  // NOLINT(implicit)
  template <class G>
    requires std::is_constructible_v<E, G>
  Result(Unexpected<G>&& u) : data_(std::in_place_index<1>, std::move(u).error()) {}  // NOLINT(implicit)
  template <class... Args>
  explicit Result(std::in_place_t, Args&&... args) : data_(std::in_place_index<0>, std::forward<Args>(args)...) {}

  bool has_value() const { return data_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  template <class U>
  T value_or(U&& fallback) const& {
    return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
  }
  template <class U>
  T value_or(U&& fallback) && {
    return has_value() ? std::move(value()) : static_cast<T>(std::forward<U>(fallback));
  }

  const E& error() const& { return std::get<1>(data_); }
  E&& error() && { return std::get<1>(std::move(data_)); }

 private:
  std::variant<T, E> data_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class G>
    requires std::is_constructible_v<E, const G&>
  Result(const Unexpected<G>& u) : error_(u.error()) {}  // NOLINT(implicit)
  template <class G>
    requires std::is_constructible_v<E, G>
  Result(Unexpected<G>&& u) : error_(std::move(u).error()) {}  // NOLINT(implicit)

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }
  const E& error() const& { return *error_; }
  E&& error() && { return *std::move(error_); }

 private:
  std::optional<E> error_;
};

}  // namespace kavranel
