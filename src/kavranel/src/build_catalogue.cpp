/*
 * Runs every domain's build function on one builder in a fixed sequence. This sequence is the
 * order of the domain and module lists, of the status reply's domains, and of alerts that share a
 * timestamp. Each function opens and closes its own domain, so none may run inside another's
 * begin_domain/end_domain pair: begin_domain resets the id and the module count.
 */
#include "kavranel/backend.hpp"
#include "domains.hpp"

namespace kavranel {

void build_catalogue(CatalogueBuilder& b) {
  catalogue::build_network(b);
  catalogue::build_endpoint(b);
  catalogue::build_dns(b);
  catalogue::build_email(b);
  catalogue::build_identity(b);
  catalogue::build_siem(b);
  catalogue::build_iot(b);
  catalogue::build_data(b);
  catalogue::build_threat_intel(b);
  catalogue::build_forensics(b);
  catalogue::build_vuln(b);
  catalogue::build_web(b);
  catalogue::build_container(b);
  catalogue::build_supply_chain(b);
  catalogue::build_compliance(b);
  catalogue::build_privacy(b);
  catalogue::build_ai(b);
  catalogue::build_deception(b);
  catalogue::build_browser(b);
  catalogue::build_api(b);
  catalogue::build_vpn(b);
  catalogue::build_hardware(b);
  catalogue::build_exfiltration(b);
  catalogue::build_mgmt(b);
  catalogue::build_selfprotect(b);
  catalogue::build_phishing(b);
  catalogue::build_crypto(b);
  catalogue::build_resilience(b);
  catalogue::build_mobile(b);
  catalogue::build_darkweb(b);
  catalogue::build_ot(b);
  catalogue::build_microseg(b);
  catalogue::build_backup(b);
  catalogue::build_cloud(b);
  catalogue::build_time(b);
  catalogue::build_soceng(b);
  catalogue::build_regulatory(b);
  catalogue::build_ops(b);
}

}  // namespace kavranel
