/*
 * Defaulted constructors and destructors for TlsAuditor, CaMonitor and KeyRotation. The
 * constructor of QuantumReadiness is in quantum_readiness.cpp.
 */
#include "kavranel/crypto/modules.hpp"

namespace kavranel::crypto {

TlsAuditor::TlsAuditor() = default;
TlsAuditor::~TlsAuditor() = default;
CaMonitor::CaMonitor() = default;
CaMonitor::~CaMonitor() = default;
KeyRotation::KeyRotation() = default;
KeyRotation::~KeyRotation() = default;

}  // namespace kavranel::crypto
