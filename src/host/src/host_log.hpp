#pragma once
// The host's logger: every line of the host's files goes to the target "app_lib::host".

#include "kavranel/core/log.hpp"

namespace app::host {

inline spdlog::logger& logger() { return kavranel::log::target("app_lib::host"); }

}  // namespace app::host
