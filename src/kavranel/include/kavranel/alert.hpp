#pragma once
// The interface's alert record and the conversion of every domain's alert records into it.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "kavranel/core/alert.hpp"

namespace kavranel {

struct Alert {
  std::int64_t timestamp = 0;
  std::string severity;
  std::string domain;
  std::string component;
  std::string title;
  std::string details;

  friend bool operator==(const Alert&, const Alert&) = default;
};

// A domain alert record: the five common fields, whatever else it holds. Its severity type has a
// severity_text() found by argument-dependent lookup or in this namespace.
template <class R>
concept AlertRecord = requires(R r) {
  { r.component } -> std::convertible_to<std::string>;
  { r.title } -> std::convertible_to<std::string>;
  { r.details } -> std::convertible_to<std::string>;
  { r.timestamp } -> std::convertible_to<std::int64_t>;
  { severity_text(r.severity) } -> std::convertible_to<std::string_view>;
};

// Takes the record over: its three texts move into the alert, its other fields are dropped.
template <AlertRecord R>
Alert to_alert(R&& record, std::string_view domain) {
  return Alert{static_cast<std::int64_t>(record.timestamp), std::string(severity_text(record.severity)),
               std::string(domain), std::move(record.component), std::move(record.title),
               std::move(record.details)};
}

}  // namespace kavranel
