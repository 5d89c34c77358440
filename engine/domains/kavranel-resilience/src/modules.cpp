#include "kavranel/resilience/modules.hpp"

namespace kavranel::resilience {

AutoQuarantine::AutoQuarantine() = default;
AutoQuarantine::~AutoQuarantine() = default;
KillSwitch::KillSwitch() = default;
KillSwitch::~KillSwitch() = default;
DrTester::DrTester() = default;
DrTester::~DrTester() = default;
RollbackEngine::RollbackEngine() = default;
RollbackEngine::~RollbackEngine() = default;

}  // namespace kavranel::resilience
