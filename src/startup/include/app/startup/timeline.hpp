#pragma once
// The start-up timeline of the benchmark build: lines "<ms> <name>" on the monotonic clock (the
// clock startup_probe reads before it starts the program), appended to one file as they happen.
// Until open() is called every function here does nothing but one test of a flag.

#include <string_view>

namespace app::timeline {

// Starts writing marks to the file (created 0600, appended to).
void open(const char* path);
bool enabled();
// Milliseconds on the monotonic clock.
double now_ms();
// One line: the time now, the name and, when given, the detail after a blank.
void mark(std::string_view name, std::string_view detail = {});
// One line as given (the time is not added).
void write_line(std::string_view line);

}  // namespace app::timeline
