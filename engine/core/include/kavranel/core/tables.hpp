#pragma once
// A module's own copies of its built-in tables: a list of the rows, a list of the texts, a set of
// the rows of one or more tables, or a set of one text field of each row (texts become owned
// strings). Room for every row is reserved before the first one goes in.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kavranel/core/flat_map.hpp"

namespace kavranel {

template <class T, std::size_t N>
std::vector<T> list_of(const std::array<T, N>& table) {
  return std::vector<T>(table.begin(), table.end());
}

template <std::size_t N>
std::vector<std::string> texts_of(const std::array<std::string_view, N>& table) {
  return std::vector<std::string>(table.begin(), table.end());
}

template <class Row, std::size_t... N>
auto set_of(const std::array<Row, N>&... tables) {
  using Key = std::conditional_t<std::is_same_v<Row, std::string_view>, std::string, Row>;
  HashSet<Key> out;
  out.reserve((N + ...));
  (..., [&] {
    for (const Row& row : tables) out.emplace(row);
  }());
  return out;
}

template <class Row, std::size_t N>
HashSet<std::string> set_of(const std::array<Row, N>& table, std::string_view Row::*field) {
  HashSet<std::string> out;
  out.reserve(N);
  for (const Row& row : table) out.emplace(row.*field);
  return out;
}

}  // namespace kavranel
