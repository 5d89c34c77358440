/*
 * Defines the mobile modules' constructors and destructors. All are defaulted except
 * RogueAppStore's constructor, which builds its host set.
 */
#include "kavranel/mobile/modules.hpp"

#include "kavranel/core/tables.hpp"

namespace kavranel::mobile {

AppPermissions::AppPermissions() = default;
AppPermissions::~AppPermissions() = default;
TrafficMonitor::TrafficMonitor() = default;
TrafficMonitor::~TrafficMonitor() = default;
MdmLite::MdmLite() = default;
MdmLite::~MdmLite() = default;

// set_of turns the 16-entry constexpr array into the TextSet.
RogueAppStore::RogueAppStore() : hosts(set_of(rogue_store_hosts)) {}
RogueAppStore::~RogueAppStore() = default;

SimSwapDetect::SimSwapDetect() = default;
SimSwapDetect::~SimSwapDetect() = default;

}  // namespace kavranel::mobile
