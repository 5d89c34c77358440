#pragma once
// The log facade. Every writer logs under a target, its module path ("app_lib::kavranel"). Records
// go to the sinks the program installs; until then none is admitted.
//
// Line format: [YYYY-MM-DD][HH:MM:SS][target][LEVEL] message, times in UTC.
// Messages are format strings with arguments; a text that may hold braces is always an argument.

#include <memory>
#include <string_view>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

namespace kavranel::log {

enum class Level { Error, Warn, Info, Debug, Trace };

// The logger of a target; created on first use and kept for the life of the program.
spdlog::logger& target(std::string_view name);

// Installs the sinks every target writes to, each with the line formatter, and admits records up
// to the level. Replaces sinks installed before.
void install(std::vector<spdlog::sink_ptr> sinks, Level level);

// Removes every sink; no record is admitted afterwards.
void uninstall();

// The formatter of the line format above.
std::unique_ptr<spdlog::formatter> line_formatter();

}  // namespace kavranel::log
