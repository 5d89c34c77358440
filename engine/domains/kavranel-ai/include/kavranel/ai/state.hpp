#pragma once
// The records that the AI modules keep in their own stores and chosen blocks.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"

namespace kavranel::ai {

// Records held in containers that nothing fills: N texts and a few numbers.
template <std::size_t N>
struct TextsRecord {
  std::array<std::string, N> texts;
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
  double score = 0.0;
};

// A record that owns texts, a list of texts and counts of its own.
struct OwnedRecord {
  std::string text;
  std::vector<std::string> texts;
  HashMap<std::string, std::uint64_t> counts;
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
};

// A series of numbers with one number beside it.
struct Series {
  std::vector<std::int64_t> values;
  std::int64_t number = 0;
};

}  // namespace kavranel::ai
