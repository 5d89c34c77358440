#pragma once
// A dispatcher for builds without the account library: engine queries only.

#include <memory>

#include "app/dispatcher.hpp"

namespace app::host {

std::unique_ptr<CommandDispatcher> make_engine_dispatcher(ShellServices services);

}  // namespace app::host
