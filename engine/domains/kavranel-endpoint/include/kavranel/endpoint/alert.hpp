#pragma once
// The endpoint domain's alert record: the common fields with a five-level severity, an optional
// block of further texts and an optional process context.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavranel::endpoint {

enum class EndpointSeverity : std::uint8_t { Info = 0, Low = 1, Medium = 2, High = 3, Critical = 4 };

constexpr std::string_view severity_text(EndpointSeverity s) {
  switch (s) {
    case EndpointSeverity::Info: return "Info";
    case EndpointSeverity::Low: return "Low";
    case EndpointSeverity::Medium: return "Medium";
    case EndpointSeverity::High: return "High";
    case EndpointSeverity::Critical: return "Critical";
  }
  return "Info";
}

// The process an alert is about.
struct EndpointAlertContext {
  std::string process_name;
  std::optional<std::string> command_line;
  std::optional<std::string> user;
  std::optional<std::uint64_t> parent_id;
  std::uint32_t process_id = 0;
  std::uint32_t session_id = 0;
  std::uint64_t start_time = 0;
  std::uint8_t integrity_level = 0;
  std::uint8_t elevated = 0;

  friend bool operator==(const EndpointAlertContext&, const EndpointAlertContext&) = default;
};

// Further detail of the object an alert is about.
struct EndpointAlertBlock {
  std::string path;
  std::string hash;
  std::string vendor;
  std::string rule;
  std::uint8_t action = 0;
  std::uint64_t id_high = 0, id_low = 0;
  double score = 0.0;
  float confidence = 0.0f;
  std::uint32_t version_major = 0, version_minor = 0;

  friend bool operator==(const EndpointAlertBlock&, const EndpointAlertBlock&) = default;
};

struct EndpointAlert {
  std::string component;
  std::string title;
  std::string details;
  std::optional<EndpointAlertBlock> block;
  std::optional<EndpointAlertContext> context;
  std::int64_t timestamp = 0;  // Unix seconds
  EndpointSeverity severity = EndpointSeverity::Info;

  friend bool operator==(const EndpointAlert&, const EndpointAlert&) = default;
};

}  // namespace kavranel::endpoint
