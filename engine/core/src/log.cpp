/*
 * Sends named loggers through one shared spdlog distributing sink. install() gives every sink it
 * is handed the bracketed line format and swaps them in. It then sets the level on every logger
 * made so far and records it for loggers made later. uninstall() empties the sink list and turns
 * the level off. target() makes loggers on demand and keeps them by name under the registry's
 * mutex. Each logger flushes on every message. The level starts at off, so nothing is written
 * before install().
 */
#include "kavranel/core/log.hpp"

#include <map>
#include <mutex>
#include <string>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/dist_sink.h>

namespace kavranel::log {

namespace {

// The level in capitals: ERROR, WARN, INFO, DEBUG, TRACE.
class UpperLevel final : public spdlog::custom_flag_formatter {
 public:
  // Both err and critical print ERROR. Any other level, such as off, keeps the INFO default.
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    std::string_view text = "INFO";
    switch (msg.level) {
      case spdlog::level::err:
      case spdlog::level::critical: text = "ERROR"; break;
      case spdlog::level::warn: text = "WARN"; break;
      case spdlog::level::info: text = "INFO"; break;
      case spdlog::level::debug: text = "DEBUG"; break;
      case spdlog::level::trace: text = "TRACE"; break;
      default: break;
    }
    dest.append(text.data(), text.data() + text.size());
  }
  // The flag holds no state, so a fresh instance serves as a copy.
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<UpperLevel>(); }
};

spdlog::level::level_enum to_spdlog(Level l) {
  switch (l) {
    case Level::Error: return spdlog::level::err;
    case Level::Warn: return spdlog::level::warn;
    case Level::Info: return spdlog::level::info;
    case Level::Debug: return spdlog::level::debug;
    case Level::Trace: return spdlog::level::trace;
  }
  // Reached only by a value outside the enum's named cases.
  return spdlog::level::info;
}

struct Registry {
  std::mutex lock;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sink = std::make_shared<spdlog::sinks::dist_sink_mt>();
  // std::less<> lets find() take a string_view without building a std::string.
  std::map<std::string, std::unique_ptr<spdlog::logger>, std::less<>> loggers;
  spdlog::level::level_enum level = spdlog::level::off;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: loggers may be used during exit
  return *r;
}

}  // namespace

std::unique_ptr<spdlog::formatter> line_formatter() {
  auto f = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc, std::string("\n"));
  f->add_flag<UpperLevel>('*');
  // Date, time, logger name and the upper-case level, each in brackets, then the message.
  f->set_pattern("[%Y-%m-%d][%H:%M:%S][%n][%*] %v");
  return f;
}

// Loggers are held by unique_ptr and none is ever erased, so the returned reference stays valid
// across install() and uninstall().
spdlog::logger& target(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.lock);
  auto it = r.loggers.find(name);
  if (it == r.loggers.end()) {
    auto logger = std::make_unique<spdlog::logger>(std::string(name), r.sink);
    logger->set_level(r.level);
    // Trace is the lowest level, so every message is flushed as soon as it is written.
    logger->flush_on(spdlog::level::trace);
    it = r.loggers.emplace(std::string(name), std::move(logger)).first;
  }
  return *it->second;
}

void install(std::vector<spdlog::sink_ptr> sinks, Level level) {
  Registry& r = registry();
  std::lock_guard lock(r.lock);
  for (auto& s : sinks) s->set_formatter(line_formatter());
  r.sink->set_sinks(std::move(sinks));
  r.level = to_spdlog(level);
  // Loggers that target() makes later take r.level when they are created.
  for (auto& [name, logger] : r.loggers) logger->set_level(r.level);
}

void uninstall() {
  Registry& r = registry();
  std::lock_guard lock(r.lock);
  r.sink->set_sinks({});
  r.level = spdlog::level::off;
  for (auto& [name, logger] : r.loggers) logger->set_level(r.level);
}

}  // namespace kavranel::log
