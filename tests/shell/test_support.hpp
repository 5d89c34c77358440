#pragma once
// Helpers of the shell tests: a fresh folder per test and a capture of the log lines.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <unistd.h>

#include "kavranel/core/log.hpp"

namespace kvtest {

inline std::filesystem::path fresh_dir(const std::string& tag) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info ? info->test_suite_name() : "x") + "." + (info ? info->name() : "y");
  for (char& c : name)
    if (c == '/') c = '_';
  auto dir = std::filesystem::temp_directory_path() / ("kv-shell-" + std::to_string(::getpid())) / (name + "-" + tag);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void spit(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Records every log line written while it lives.
class LogCapture {
 public:
  LogCapture() : out_(std::make_shared<std::ostringstream>()) {
    kavranel::log::install({std::make_shared<spdlog::sinks::ostream_sink_mt>(*out_)}, kavranel::log::Level::Info);
  }
  ~LogCapture() { kavranel::log::uninstall(); }
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream in(out_->str());
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  std::string text() const { return out_->str(); }

 private:
  std::shared_ptr<std::ostringstream> out_;
};

}  // namespace kvtest
