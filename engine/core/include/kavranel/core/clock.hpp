#pragma once
// Clock readings as the engine stores them.

#include <chrono>
#include <cstdint>

namespace kavranel {

// The wall clock a module reads while it is built; tests pass a fixed one.
using WallClock = std::chrono::system_clock::time_point (*)();
inline std::chrono::system_clock::time_point system_now() { return std::chrono::system_clock::now(); }

// Whole Unix seconds, rounded down (a reading before 1970 never rounds toward zero).
constexpr std::int64_t unix_seconds(std::chrono::system_clock::time_point t) {
  return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace kavranel
