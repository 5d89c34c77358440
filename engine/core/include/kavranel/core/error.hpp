#pragma once
// The engine's error values. They carry data, never message text.

#include <cstdint>
#include <string>
#include <variant>

#include "kavranel/core/result.hpp"

namespace kavranel {

struct ComponentBudgetExceeded {
  std::string component;
  std::uint64_t used = 0;
  std::uint64_t budget = 0;
  friend bool operator==(const ComponentBudgetExceeded&, const ComponentBudgetExceeded&) = default;
};

struct TotalBudgetExceeded {
  std::uint64_t used = 0;
  std::uint64_t budget = 0;
  friend bool operator==(const TotalBudgetExceeded&, const TotalBudgetExceeded&) = default;
};

// The JSON writer's complaint about a value it could not write.
struct SerializationError {
  std::string what;
  friend bool operator==(const SerializationError&, const SerializationError&) = default;
};

using EngineError = std::variant<ComponentBudgetExceeded, TotalBudgetExceeded, SerializationError>;

// Success, or the engine error that an operation reports.
using Status = Result<void, EngineError>;

}  // namespace kavranel
