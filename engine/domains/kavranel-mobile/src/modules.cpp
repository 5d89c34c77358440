#include "kavranel/mobile/modules.hpp"

namespace kavranel::mobile {

AppPermissions::AppPermissions() = default;
AppPermissions::~AppPermissions() = default;
TrafficMonitor::TrafficMonitor() = default;
TrafficMonitor::~TrafficMonitor() = default;
MdmLite::MdmLite() = default;
MdmLite::~MdmLite() = default;

RogueAppStore::RogueAppStore() {
  hosts.write([](TextSet& set) {
    for (std::string_view host : rogue_store_hosts) set.emplace(host);
  });
}
RogueAppStore::~RogueAppStore() = default;

SimSwapDetect::SimSwapDetect() = default;
SimSwapDetect::~SimSwapDetect() = default;

}  // namespace kavranel::mobile
