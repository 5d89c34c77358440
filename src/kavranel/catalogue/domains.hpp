/*
 * Declares the build function for each of the thirty-eight domains; every one takes a
 * CatalogueBuilder by reference. A forward declaration of the builder is enough here, because the
 * builder only appears as a reference in these signatures.
 */
#pragma once
// One build function per domain; each adds the domain's modules in catalogue order.

namespace kavranel {
// This is a forward declaration only. Code that calls the builder's members must include
// kavranel/catalogue.hpp, as each domain file does beside this header.
class CatalogueBuilder;
namespace catalogue {

void build_network(CatalogueBuilder& b);
void build_endpoint(CatalogueBuilder& b);
void build_dns(CatalogueBuilder& b);
void build_email(CatalogueBuilder& b);
void build_identity(CatalogueBuilder& b);
void build_siem(CatalogueBuilder& b);
void build_iot(CatalogueBuilder& b);
void build_data(CatalogueBuilder& b);
void build_threat_intel(CatalogueBuilder& b);
void build_forensics(CatalogueBuilder& b);
void build_vuln(CatalogueBuilder& b);
void build_web(CatalogueBuilder& b);
void build_container(CatalogueBuilder& b);
void build_supply_chain(CatalogueBuilder& b);
void build_compliance(CatalogueBuilder& b);
void build_privacy(CatalogueBuilder& b);
void build_ai(CatalogueBuilder& b);
void build_deception(CatalogueBuilder& b);
void build_browser(CatalogueBuilder& b);
void build_api(CatalogueBuilder& b);
void build_vpn(CatalogueBuilder& b);
void build_hardware(CatalogueBuilder& b);
void build_exfiltration(CatalogueBuilder& b);
void build_mgmt(CatalogueBuilder& b);
void build_selfprotect(CatalogueBuilder& b);
void build_phishing(CatalogueBuilder& b);
void build_crypto(CatalogueBuilder& b);
void build_resilience(CatalogueBuilder& b);
void build_mobile(CatalogueBuilder& b);
void build_darkweb(CatalogueBuilder& b);
void build_ot(CatalogueBuilder& b);
void build_microseg(CatalogueBuilder& b);
void build_backup(CatalogueBuilder& b);
void build_cloud(CatalogueBuilder& b);
void build_time(CatalogueBuilder& b);
void build_soceng(CatalogueBuilder& b);
void build_regulatory(CatalogueBuilder& b);
void build_ops(CatalogueBuilder& b);

}  // namespace catalogue
}  // namespace kavranel
