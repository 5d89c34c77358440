/*
 * Defines the resilience modules' constructors and destructors; all but AutoQuarantine's are
 * defaulted.
 */
#include "kavranel/resilience/modules.hpp"

namespace kavranel::resilience {

AutoQuarantine::AutoQuarantine() {
  // Fills level_table from quarantine_levels inside one write call, reserving room for every pair
  // before the copy starts.
  level_table.write([](auto& table) {
    table.reserve(quarantine_levels.size());
    for (const auto& [category, level] : quarantine_levels) table.emplace(category, level);
  });
}
AutoQuarantine::~AutoQuarantine() = default;
KillSwitch::KillSwitch() = default;
KillSwitch::~KillSwitch() = default;
DrTester::DrTester() = default;
DrTester::~DrTester() = default;
RollbackEngine::RollbackEngine() = default;
RollbackEngine::~RollbackEngine() = default;

}  // namespace kavranel::resilience
