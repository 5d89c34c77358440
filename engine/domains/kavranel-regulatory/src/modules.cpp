#include "kavranel/regulatory/modules.hpp"

namespace kavranel::regulatory {

GdprMapper::GdprMapper() = default;
GdprMapper::~GdprMapper() = default;
LegalHold::LegalHold() = default;
LegalHold::~LegalHold() = default;
CrossBorder::CrossBorder() = default;
CrossBorder::~CrossBorder() = default;
GdprMonitor::GdprMonitor() = default;
GdprMonitor::~GdprMonitor() = default;
HipaaMonitor::HipaaMonitor() = default;
HipaaMonitor::~HipaaMonitor() = default;

PciScanner::PciScanner() {
  requirements.write([](auto& map) {
    for (const PciRequirementRow& row : pci_requirements)
      map.emplace(std::string(row.number), PciRequirement{.weight = row.weight});
  });
}
PciScanner::~PciScanner() = default;

}  // namespace kavranel::regulatory
