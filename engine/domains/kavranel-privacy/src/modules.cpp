#include "kavranel/privacy/modules.hpp"

#include "kavranel/core/tables.hpp"

namespace kavranel::privacy {

ConsentManager::ConsentManager() = default;
ConsentManager::~ConsentManager() = default;
RetentionEnforcer::RetentionEnforcer() = default;
RetentionEnforcer::~RetentionEnforcer() = default;
DsarHandler::DsarHandler() = default;
DsarHandler::~DsarHandler() = default;
PiiScanner::PiiScanner() : patterns(compile_patterns(pii_pattern_table)) {}
PiiScanner::~PiiScanner() = default;
Anonymizer::Anonymizer() = default;
Anonymizer::~Anonymizer() = default;

TrackerBlocker::TrackerBlocker() : trackers(set_of(tracker_table, &TrackerRow::host)) {
  categories.write([](auto& map) {
    for (const TrackerRow& row : tracker_table) map.insert_or_assign(std::string(row.host), std::string(row.category));
  });
}
TrackerBlocker::~TrackerBlocker() = default;

}  // namespace kavranel::privacy
