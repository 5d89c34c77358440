#include "kavranel/web/modules.hpp"

namespace kavranel::web {

WafEngine::WafEngine() {}
WafEngine::~WafEngine() = default;
BotDetector::BotDetector(std::uint64_t request_limit) : request_limit(request_limit) {}
BotDetector::~BotDetector() = default;
ContentScanner::ContentScanner() {}
ContentScanner::~ContentScanner() = default;
SessionProtector::SessionProtector() {}
SessionProtector::~SessionProtector() = default;
SslInspector::SslInspector() {}
SslInspector::~SslInspector() = default;

}  // namespace kavranel::web
