#pragma once
// What the program sets in its own environment before GTK starts, and the launch of other
// programs (the person's default browser) in the environment the program was started with.

#include <string>

namespace app::host {

// Puts each of the program's own settings into its environment unless the environment it was
// started with already holds that variable (the person's value wins), and remembers which ones
// it put there. Called once, first thing in main, before GTK or any thread starts.
void set_own_environment();

// Opens a URL with the desktop's default handler (GIO), never through a shell. The handler gets
// the environment the program was started with: the variables set_own_environment() put in
// place are left out, a value the person had set is handed on. A failure is logged at Warn.
bool open_with_default_handler(const std::string& uri);

// The same, writing no log line: for a caller that answers the failure itself.
bool open_with_default_handler_quietly(const std::string& uri);

}  // namespace app::host
