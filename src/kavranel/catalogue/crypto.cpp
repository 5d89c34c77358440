/*
 * Registers the cryptography domain, key "crypto", adding four modules, each by type and display
 * name alone, between begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/crypto/modules.hpp"

namespace kavranel::catalogue {

void build_crypto(CatalogueBuilder& b) {
  b.begin_domain("crypto", "Cryptography");
  b.named<crypto::TlsAuditor>("TLS Auditor");
  b.named<crypto::CaMonitor>("CA Monitor");
  b.named<crypto::KeyRotation>("Key Rotation");
  b.named<crypto::QuantumReadiness>("Quantum Readiness");
  b.end_domain();
}

}  // namespace kavranel::catalogue
