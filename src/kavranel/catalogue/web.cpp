/*
 * Registers the web application domain's modules. The value 100 reaches BotDetector's constructor
 * as a std::uint64_t through the builder's perfect forwarding.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/web/modules.hpp"

namespace kavranel::catalogue {

void build_web(CatalogueBuilder& b) {
  b.begin_domain("web", "Web App Security");
  b.named<web::WafEngine>("WAF Engine");
  b.named<web::BotDetector>("Bot Detector", std::uint64_t{100});
  b.named<web::ContentScanner>("Content Scanner");
  b.named<web::SessionProtector>("Session Protector");
  b.named<web::SslInspector>("SSL Inspector");
  b.end_domain();
}

}  // namespace kavranel::catalogue
