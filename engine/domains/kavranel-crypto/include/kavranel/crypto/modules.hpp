/*
 * Declares four module classes and the static data that QuantumReadiness loads. The 31-row
 * algorithm table becomes one AlgorithmProfile per name in its tiered cache, and the 24-row
 * protocol table becomes values in its pair index. Each module declares a memory budget made of
 * named components. In the full-template ones, the cache_capacity of FullSizes also sizes the
 * cache member. profile_json and the compress_value specialization give a profile its cold-tier
 * form.
 */
#pragma once
// The cryptography domain: TLS Auditor, CA Monitor, Key Rotation and Quantum Readiness, whose
// algorithm inventory and protocol migrations are loaded into its cache and index when it is built.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::crypto {

// One algorithm of the inventory. quantum_bits is 0 where a quantum attacker breaks it outright.
struct AlgorithmRow {
  std::string_view family;
  std::string_view name;
  // Runs from 0.0 to 1.0 in this table. Every row at 0.0 names "Already quantum-resistant" as its
  // replacement, and every row with quantum_bits 0 has a risk of 0.75 or more.
  double risk;
  std::uint32_t classical_bits;
  // For the symmetric and hash rows this is below classical_bits: AES-128 goes from 128 to 64 and
  // SHA-256 from 128 to 85.
  std::uint32_t quantum_bits;
  std::string_view replacement;
};

// The size must match the row count. A smaller size fails to compile. A larger one leaves
// value-initialized rows with empty names, and the QuantumReadiness constructor would still insert
// those.
inline constexpr std::array<AlgorithmRow, 31> algorithm_inventory{{
    {"RSA", "RSA-1024", 1.0, 80, 0, "ML-KEM-768 + ML-DSA-65"},
    {"RSA", "RSA-2048", 0.95, 112, 0, "ML-KEM-768 + ML-DSA-65"},
    {"RSA", "RSA-3072", 0.9, 128, 0, "ML-KEM-1024 + ML-DSA-87"},
    {"RSA", "RSA-4096", 0.85, 152, 0, "ML-KEM-1024 + ML-DSA-87"},
    {"RSA", "RSA-8192", 0.75, 200, 0, "ML-KEM-1024 + ML-DSA-87"},
    {"ECC", "P-256", 0.95, 128, 0, "ML-KEM-768"},
    {"ECC", "P-384", 0.9, 192, 0, "ML-KEM-1024"},
    {"ECC", "P-521", 0.85, 256, 0, "ML-KEM-1024"},
    {"ECC", "Curve25519", 0.9, 128, 0, "ML-KEM-768"},
    {"ECC", "Ed25519", 0.9, 128, 0, "ML-DSA-65"},
    {"ECC", "Ed448", 0.85, 224, 0, "ML-DSA-87"},
    {"DH", "DH-2048", 0.95, 112, 0, "ML-KEM-768"},
    {"DH", "DH-3072", 0.9, 128, 0, "ML-KEM-1024"},
    {"DH", "ECDH-P256", 0.95, 128, 0, "ML-KEM-768"},
    {"DH", "ECDH-P384", 0.9, 192, 0, "ML-KEM-1024"},
    {"DSA", "DSA-2048", 0.95, 112, 0, "ML-DSA-65"},
    {"DSA", "DSA-3072", 0.9, 128, 0, "ML-DSA-87"},
    {"AES", "AES-128", 0.4, 128, 64, "AES-256"},
    {"AES", "AES-192", 0.15, 192, 96, "AES-256"},
    {"AES", "AES-256", 0.0, 256, 128, "Already quantum-resistant"},
    {"ChaCha", "ChaCha20", 0.0, 256, 128, "Already quantum-resistant"},
    {"SHA", "SHA-1", 0.8, 80, 40, "SHA-3-256"},
    {"SHA", "SHA-256", 0.1, 128, 85, "SHA-3-256 or SHA-512"},
    {"SHA", "SHA-384", 0.0, 192, 128, "Already quantum-resistant"},
    {"SHA", "SHA-512", 0.0, 256, 170, "Already quantum-resistant"},
    {"SHA", "SHA-3-256", 0.0, 128, 85, "Already quantum-resistant"},
    {"SHA", "SHA-3-512", 0.0, 256, 170, "Already quantum-resistant"},
    {"SHA", "BLAKE2b", 0.0, 256, 128, "Already quantum-resistant"},
    {"SHA", "BLAKE3", 0.0, 256, 128, "Already quantum-resistant"},
    {"HMAC", "HMAC-SHA256", 0.0, 256, 128, "Already quantum-resistant"},
    {"HMAC", "HMAC-SHA384", 0.0, 384, 192, "Already quantum-resistant"},
}};

// One protocol use of a classical algorithm and its post-quantum migration.
struct ProtocolRow {
  std::string_view protocol;
  std::string_view current;
  // Between 0.85 and 1.0 in every row; the constructor sets it as the index value for the
  // (protocol, current) pair.
  double risk;
  std::string_view recommended;
};

// Each (protocol, current) pair occurs once, so no row overwrites another when they are loaded.
// "RSA certificate" and "ECDHE key exchange" recur, but only under different protocols.
inline constexpr std::array<ProtocolRow, 24> protocol_migrations{{
    {"TLS 1.2", "RSA key exchange", 1.0, "Hybrid ML-KEM + ECDH"},
    {"TLS 1.2", "ECDHE key exchange", 0.95, "Hybrid ML-KEM + ECDH"},
    {"TLS 1.2", "RSA certificate", 0.95, "ML-DSA certificate"},
    {"TLS 1.3", "ECDHE key exchange", 0.9, "Hybrid ML-KEM + X25519"},
    {"TLS 1.3", "X25519 key exchange", 0.9, "Hybrid ML-KEM + X25519"},
    {"TLS 1.3", "Ed25519 certificate", 0.85, "ML-DSA-65 certificate"},
    {"SSH", "RSA host key", 0.95, "ML-DSA host key"},
    {"SSH", "Ed25519 host key", 0.9, "ML-DSA-65 host key"},
    {"SSH", "ECDH key exchange", 0.9, "ML-KEM-768 key exchange"},
    {"SSH", "Curve25519 key exchange", 0.9, "ML-KEM-768 key exchange"},
    {"IPSec/IKEv2", "DH group 14", 0.95, "ML-KEM-768"},
    {"IPSec/IKEv2", "ECDH P-256", 0.9, "ML-KEM-768"},
    {"IPSec/IKEv2", "RSA certificate", 0.95, "ML-DSA certificate"},
    {"S/MIME", "RSA encryption", 1.0, "ML-KEM-768"},
    {"S/MIME", "RSA signature", 0.95, "ML-DSA-65"},
    {"PGP/GPG", "RSA-2048", 0.95, "ML-DSA-65 + ML-KEM-768"},
    {"PGP/GPG", "ECC (cv25519)", 0.9, "ML-KEM-768"},
    {"DNSSEC", "RSA-2048", 0.95, "SLH-DSA-128f"},
    {"DNSSEC", "ECDSA P-256", 0.9, "ML-DSA-44"},
    {"Code Signing", "RSA-2048", 0.95, "ML-DSA-65"},
    {"Code Signing", "ECDSA P-256", 0.9, "ML-DSA-65"},
    {"JWT/JWS", "RS256", 0.95, "ML-DSA-65"},
    {"JWT/JWS", "ES256", 0.9, "ML-DSA-65"},
    {"HPKE", "X25519", 0.9, "ML-KEM-768"},
}};

// What the cache keeps for one algorithm, under its name.
struct AlgorithmProfile {
  double risk = 0.0;
  std::uint32_t classical_bits = 0;
  std::uint32_t quantum_bits = 0;
  // A std::string built from the row's view, so the profile holds its own text.
  std::string replacement;

  // Compares all four fields, replacement included.
  friend bool operator==(const AlgorithmProfile&, const AlgorithmProfile&) = default;
};

// Every profile is charged this many bytes, whatever its replacement text.
inline constexpr std::uint64_t profile_size = 40;

// The profile's JSON form: [classical_bits, quantum_bits, risk, replacement].
std::string profile_json(const AlgorithmProfile& p);

class TlsAuditor : public kit::Module<TlsAuditor> {
 public:
  // 2 MiB for the cache and 128 KiB for audit, 2.125 MiB in all.
  static constexpr auto budget =
      kit::budget(kit::Component{"tls_cache", 2 * MiB}, kit::Component{"tls_audit", 128 * KiB});
  // retention_secs 604800 is seven days (7 × 86400). cache_capacity 10000 also sizes the cache
  // member below.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .reducer = reduce::percent_zero,
                                      .history_capacity = 64,
                                      .map_max = 50000,
                                      .retention_secs = 604800};
  TlsAuditor();
  ~TlsAuditor();

  TextKeyed<PlainRecord> endpoints;
  TextCache cache{sizes.cache_capacity};
  kit::PairCountingFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class CaMonitor : public kit::Module<CaMonitor> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"ca_monitor", 2 * MiB});
  CaMonitor();
  ~CaMonitor();

  TextKeyed<PlainRecord> authorities;
  // Capacity given directly, since CaMonitor declares no FullSizes.
  TextCache cache{5000};
  std::uint64_t counters[1] = {};
};

class KeyRotation : public kit::Module<KeyRotation> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"keyrot_cache", 2 * MiB}, kit::Component{"keyrot_audit", 1 * MiB});
  // history_capacity and retention_secs are left to the defaults of FullSizes.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::percent_below_half_default_100, .map_max = 10000};
  KeyRotation();
  ~KeyRotation();

  TextKeyed<PlainRecord> keys;
  TextKeyed<PlainRecord> schedules;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class QuantumReadiness : public kit::Module<QuantumReadiness> {
 public:
  // 8 MiB spread across three components.
  static constexpr auto budget =
      kit::budget(kit::Component{"quantum_algo_cache", 2 * MiB}, kit::Component{"quantum_results", 4 * MiB},
                  kit::Component{"quantum_dedup", 2 * MiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 5000, .reducer = reduce::mean_value, .map_max = 10000};
  QuantumReadiness();
  ~QuantumReadiness();

  // Keyed by algorithm name. The constructor inserts all 31 inventory profiles, each charged 40
  // bytes (1240 in all), against a capacity of 5000.
  TieredCache<std::string, AlgorithmProfile> cache{sizes.cache_capacity};
  // Its index holds the 24 protocol migrations once the constructor has run.
  kit::PairFull blocks{sizes};
  Locked<RingBuffer<NumericRecord>> ring{64, 4};
  TextKeyed<std::uint64_t> assessments;
  TextKeyed<std::uint64_t> seen;
  std::uint64_t counters[6] = {};
};

}  // namespace kavranel::crypto

namespace kavranel {
// A profile reaches the cold tier as its JSON array, compressed.
template <>
Compression compress_value<crypto::AlgorithmProfile>(const crypto::AlgorithmProfile& p);
}  // namespace kavranel
