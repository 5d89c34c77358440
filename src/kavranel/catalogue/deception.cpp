/*
 * Registers the deception tech domain, key "deception", with six modules added by type and display
 * name between begin_domain and end_domain; none receives an argument after its name.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/deception/modules.hpp"

namespace kavranel::catalogue {

void build_deception(CatalogueBuilder& b) {
  b.begin_domain("deception", "Deception Tech");
  b.named<deception::DnsCanary>("DNS Canary");
  b.named<deception::HoneyFile>("Honey File");
  b.named<deception::AttackerProfiler>("Attacker Profiler");
  b.named<deception::DecoyNetwork>("Decoy Network");
  b.named<deception::HoneyToken>("Honey Token");
  b.named<deception::HoneypotManager>("Honeypot Manager");
  b.end_domain();
}

}  // namespace kavranel::catalogue
