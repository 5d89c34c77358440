#pragma once
// The reference tables kept beside the catalogue tests (data/*.tsv: one row a line, cells parted
// by tabs) and the readable name of a module's type.

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

namespace kavranel::reference {

using Rows = std::vector<std::vector<std::string>>;

inline Rows read_tsv(const std::string& name) {
  std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/" + name);
  EXPECT_TRUE(in) << name;
  Rows rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, '\t');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

inline std::string demangle(const std::type_info& t) {
  int status = 0;
  char* s = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string out = status == 0 ? s : t.name();
  std::free(s);
  return out;
}

}  // namespace kavranel::reference
